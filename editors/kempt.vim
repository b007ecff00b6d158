" kempt in vim and Neovim: :KemptFormat formats the buffer, and writing a .pas, .pp or .inc
" file formats it first. kempt runs as a filter, but only an exit status of 0 replaces the
" lines, and only with a text: a text the proof refuses (exit status 1), a bad option (2)
" and an option that only shows a text, such as -h (0, with nothing on standard output),
" leave the buffer as it is, and kempt's messages, read from standard error apart from the
" text, are shown.
" Set g:kempt_command and g:kempt_options (e.g. '-r:l -s:80') before sourcing this file.
let g:kempt_command = get(g:, 'kempt_command', 'kempt')
let g:kempt_options = get(g:, 'kempt_options', '')

function! KemptFormat() abort
  let l:errors = tempname()
  let l:command = g:kempt_command . ' ' . g:kempt_options . ' --eol=lf'
  " The file's name gives the text its project options (.kempt) and its dialect.
  if !empty(expand('%'))
    let l:command .= ' --stdin-filepath=' . shellescape(expand('%:p'))
  endif
  let l:command .= ' -'
  let l:lines = systemlist(l:command . ' 2>' . shellescape(l:errors), getline(1, '$'))
  if v:shell_error == 0 && !empty(l:lines)
    if l:lines !=# getline(1, '$')
      let l:view = winsaveview()
      silent keepjumps call setline(1, l:lines)
      if line('$') > len(l:lines)
        silent keepjumps execute (len(l:lines) + 1) . ',$delete _'
      endif
      call winrestview(l:view)
    endif
  else
    echohl ErrorMsg
    for l:line in readfile(l:errors)
      echomsg l:line
    endfor
    echohl None
  endif
  call delete(l:errors)
endfunction

command! KemptFormat call KemptFormat()
augroup kempt
  autocmd!
  autocmd BufWritePre *.pas,*.pp,*.inc,*.PAS,*.PP,*.INC KemptFormat
augroup END
