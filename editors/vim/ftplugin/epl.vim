" EPL show scripts: comments, and :make with plmc's diagnostics in the
" form errorformat reads (plmc --diagnostics=gnu).
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=//\ %s comments=://
setlocal makeprg=plmc\ --diagnostics=gnu\ %:r
setlocal errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:%c:\ fatal\ %trror:\ %m
let b:undo_ftplugin = "setlocal commentstring< comments< makeprg< errorformat<"
