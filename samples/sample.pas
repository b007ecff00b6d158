program Sample;
{ A small program in the untidy shape that KEMPT tidies up. }
uses crt;
const max=10;
type point=record x,y:integer end;
var i:integer; total:longint; p:point;
procedure show(const s:string;n:longint);
begin
writeln(s,': ',n);
end;
begin
clrscr;
total:=0;
for i:=1 to max do
begin
if i mod 2=0 then total:=total+i*i
else total:=total-i;
end;
p.x:=total div 2;p.y:=-total;
case p.x of
0:show('zero',p.x);
1..9:show('small',p.x);
else show('large',p.x);
end;
repeat dec(i) until i<=0;
show('total',total);
end.
