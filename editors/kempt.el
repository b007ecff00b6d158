;;; kempt.el --- format Pascal buffers with kempt  -*- lexical-binding: t -*-
;; M-x kempt-buffer formats the buffer; saving a Pascal buffer formats it first. Only an
;; exit status of 0 with a text replaces the text: a text the proof refuses (1), a bad
;; option (2) and an option that only shows a text, such as -h (0, with nothing on standard
;; output), leave the buffer as it is, and kempt's messages, kept apart from the text, are
;; shown.

(defvar kempt-command "kempt" "The kempt program.")
(defvar kempt-options nil "Options for kempt, a list of strings such as (\"-r:l\").")

(defun kempt-buffer ()
  "Format the buffer with kempt; leave it as it is when kempt fails."
  (interactive)
  (let ((output (generate-new-buffer " *kempt*"))
        (errors (make-temp-file "kempt")))
    (unwind-protect
        (let ((status (apply #'call-process-region (point-min) (point-max) kempt-command
                             nil (list output errors) nil
                             (append kempt-options '("--eol=lf")
                                     ;; The file's name gives the text its project
                                     ;; options (.kempt) and its dialect.
                                     (when buffer-file-name
                                       (list (concat "--stdin-filepath=" buffer-file-name)))
                                     '("-")))))
          (if (and (eql status 0)
                   (or (> (buffer-size output) 0) (= (buffer-size) 0)))
              (replace-buffer-contents output)
            (message "kempt: %s"
                     (with-temp-buffer (insert-file-contents errors) (buffer-string)))))
      (kill-buffer output)
      (delete-file errors))))

(add-hook 'pascal-mode-hook
          (lambda () (add-hook 'before-save-hook #'kempt-buffer nil t)))

(provide 'kempt)
;;; kempt.el ends here
