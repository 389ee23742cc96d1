" EPL show scripts: *.epl
au BufRead,BufNewFile *.epl setfiletype epl
