" Vim syntax file
" Language:  EPL, the show scripts that plmc compiles
" Written by epl_grammar from plmc's command table (make grammars): do not edit.

if exists("b:current_syntax")
  finish
endif

" Command names match in any case; so does #include.
syn case ignore

" A name: a letter, "_" or "@", then the bytes 0x30 to 0x7F that are not
" punctuation. A command is a name of the command table, with an optional "@".
syn match eplName "\v[A-Za-z_@][0-9?@A-Za-z[\\\]^_`~]*"
syn match eplFunction "\v\@?%(ActivePage|AllocatePage|AllocatePalette|AllocPage|AllocPalette|APage|Box|BoxFill|ChangePalette|Color|CopyPalette|Delta|DisplayPage|DPage|DrawLyrics|DrawLyricsRainbow|DrawPicture|DrawPictureTransparent|DrawText|End|Fade|FreePage|FreePalatte|Line|LoadPicture|Locate|Mask|MaskPattern|Move|MoveEffect|MoveTransparent|PALCHG|PaletteContrast|PaletteMix|PelmorWRD|PMix|SetDelta|SetPalette|SetPaletteAll|SetTime|Start|TCls|TextClear|TextColor|TextHome|TextLocate|TextMask|TextMode|TextPage|TextPattern|TextPatternOFF|TextWindow|THome|Time|TMode|TMove|Wait)[0-9?@A-Za-z[\\\]^_`~]@!"

" Numbers: hexadecimal 0x.., octal with a leading 0, decimal.
syn match eplNumber "\v0[xX]\x*|0\x+|[1-9]\x*|0"

" A string on one line; a backslash takes the next character literally.
syn region eplString start=+"+ end=+"\|$+ contains=eplEscape
syn match eplEscape +\\.+ contained

" "&": one step of SetDelta.
syn match eplStep "&"

" "$" and the rest of its line: the step lists |4,8| of mode 2 (lengths,
" dots "." and ties "^"), the groups |AB| of mode 3, the pause "_" and a
" final ";" that keeps the cursor on the line.
syn region eplTextLine matchgroup=eplTextStart start=+\$+ end=+$+ keepend contains=eplStepList,eplPieceBar,eplPause,eplTextEnd
syn match eplPieceBar +|+ contained
syn match eplStepList +|[^|]*|+ contained contains=eplLength,eplLengthMark
syn match eplLength +\d\++ contained
syn match eplLengthMark +[.^,]+ contained
syn match eplPause +_+ contained
syn match eplTextEnd +;$+ contained

syn match eplComment +//.*$+

" A line whose first non-blank character is "#": #include "name", or
" ignored.
syn match eplDirective +^\s*\zs#.*$+
syn match eplInclude +^\s*\zs#include\s*"[^"]*".*$+ contains=eplIncludeFile
syn match eplIncludeFile +"[^"]*"+ contained

hi def link eplFunction    Function
hi def link eplName        Identifier
hi def link eplNumber      Number
hi def link eplString      String
hi def link eplEscape      SpecialChar
hi def link eplStep        Statement
hi def link eplTextStart   Statement
hi def link eplTextLine    String
hi def link eplStepList    Special
hi def link eplLength      Number
hi def link eplLengthMark  Operator
hi def link eplPieceBar    Special
hi def link eplPause       Special
hi def link eplTextEnd     Delimiter
hi def link eplComment     Comment
hi def link eplDirective   Comment
hi def link eplInclude     Include
hi def link eplIncludeFile String

let b:current_syntax = "epl"
