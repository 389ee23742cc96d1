#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/NAME) from the
test scripts, the example show and small pictures, MIDI and PLM files of
every kind the readers know. Run from the source folder with the built
plmc as its argument; the files are kept in the repository."""
import glob, os, struct, subprocess, sys, tempfile, zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, 'fuzz', 'corpus')


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def scripts():
    for path in sorted(glob.glob(os.path.join(ROOT, 'tests', 'golden', '*.epl'))):
        put('compile', 'golden_' + os.path.basename(path), open(path, 'rb').read())
    demo = open(os.path.join(ROOT, 'examples', 'demo', 'demo.epl'), 'rb').read()
    put('compile', 'demo.epl', demo)
    put('compile', 'includes.epl',
        b'PelmorWRD(2);\n#include "1.epl"\n&\n$text\n\n#--\nWait(48);\n#include "2.epl"\n'
        b'\n#--\nSetTime(2, 24); Foo(1,,"s");\n')
    put('compile', 'errors.epl',
        b'PelmorWRD(2);\r\nSetDelta(-1);\n@Wait(0x7FFFFFFF);\n\'bad\n"open\nEnd();\nStart();\n'
        b'Time(1,2,3);\n& & &\n\x83\x65\x00cut\n')
    # Command calls: blanks and line breaks before empty places, strings and
    # numbers, which are located before them; a comment inside a call.
    put('compile', 'call_arguments.epl',
        b'PelmorWRD(2);\nWait(\n  ,);\nDrawText(1,2,3,  ,);\nWait( "12");\nMask(1, "x");\n'
        b'DrawText(1, 2, 3,\n\t"a", 4);\nMask( 256);\nWait(12 // c\n);\nBoxFill(0,,99,99,);\n')
    # UTF-8 scripts: the byte order mark on the main file and an include,
    # a character Shift-JIS lacks, bytes that are not UTF-8, a cut character.
    put('compile', 'utf8.epl',
        b'\xef\xbb\xbfPelmorWRD(2);\n$\xe6\xad\x8c \xf0\x9f\x98\x80 \xff\xc3(\n'
        b'#include "1.epl"\n&\n$\xe3\x81\n#--\n\xef\xbb\xbf$\xe3\x81\x82\xed\xa0\x80\r\n')


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def chunk(tag, body, length=None):
    return tag + struct.pack('>I', len(body) if length is None else length) + body


def midi():
    demo = open(os.path.join(ROOT, 'examples', 'demo', 'demo.mid'), 'rb').read()
    put('smf', 'demo.mid', demo)
    track0 = (vlq(0) + b'\xff\x58\x04\x03\x02\x18\x08' + vlq(1536) + b'\xff\x58\x04\x06\x03\x18\x08'
              + vlq(960) + b'\x90\x3c\x40' + vlq(96) + b'\x3c\x00' + vlq(0) + b'\xff\x2f\x00')
    track1 = vlq(5000) + b'\xf0\x03\x01\x02\xf7' + vlq(0) + b'\xff\x2f\x00'
    head = chunk(b'MThd', struct.pack('>HHH', 1, 2, 96))
    put('smf', 'two_tracks.mid', head + chunk(b'MTrk', track0) + chunk(b'MTrk', track1))
    put('smf', 'smpte.mid', chunk(b'MThd', struct.pack('>HHH', 0, 1, 0xE728)) + chunk(b'MTrk', track0))
    put('smf', 'zero_division.mid', chunk(b'MThd', struct.pack('>HHH', 0, 1, 0)) + chunk(b'MTrk', track0))
    put('smf', 'cut_track.mid', head + chunk(b'MTrk', track0, 100000))
    put('smf', 'long_vlq.mid', head + chunk(b'MTrk', b'\x81\x82\x83\x84\x05\xff\x2f\x00'))


def notes():
    """Songs for plmnotes: a melody with lyrics in Shift-JIS, UTF-8 and
    Latin-1, a triplet, a tie over a signature change, chords, drums, a note
    never ended and a note-off that ends nothing."""
    conductor = (vlq(0) + b'\xff\x03\x05Tempo' + vlq(0) + b'\xff\x58\x04\x04\x02\x18\x08'
                 + vlq(768) + b'\xff\x58\x04\x03\x02\x18\x08' + vlq(576) + b'\xff\x2f\x00')
    melody = (vlq(0) + b'\xff\x03\x06Melody' + vlq(0) + b'\xff\x05\x02\x82\xa0'
              + vlq(0) + b'\x90\x3c\x64' + vlq(144) + b'\x80\x3c\x00'
              + vlq(0) + b'\xff\x05\x03\xe3\x81\x82' + vlq(0) + b'\x90\x3e\x5a' + vlq(32) + b'\x3e\x00'
              + vlq(0) + b'\x3f\x50' + vlq(32) + b'\x3f\x00' + vlq(0) + b'\x40\x50' + vlq(32) + b'\x40\x00'
              + vlq(0) + b'\xff\x01\x05caf\xe9\r' + vlq(0) + b'\x41\x46' + vlq(300) + b'\x41\x00'
              + vlq(0) + b'\x43\x40' + vlq(0) + b'\x80\x50\x00' + vlq(10) + b'\xff\x2f\x00')
    band = (vlq(0) + b'\x91\x30\x50' + vlq(0) + b'\x34\x50' + vlq(0) + b'\x37\x50'
            + vlq(384) + b'\x81\x30\x00' + vlq(0) + b'\x34\x00' + vlq(0) + b'\x37\x00'
            + vlq(0) + b'\x99\x24\x64' + vlq(24) + b'\x89\x24\x00' + vlq(0) + b'\xff\x2f\x00')
    head = chunk(b'MThd', struct.pack('>HHH', 1, 3, 96))
    put('plmnotes', 'melody.mid',
        head + chunk(b'MTrk', conductor) + chunk(b'MTrk', melody) + chunk(b'MTrk', band))
    put('plmnotes', 'format0.mid',
        chunk(b'MThd', struct.pack('>HHH', 0, 1, 480)) + chunk(b'MTrk', melody))


def bmp(bits, width, height, palette, pixels, compression=0, sizeimage=None):
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression,
                       len(pixels) if sizeimage is None else sizeimage, 2835, 2835, len(palette), 0)
    table = b''.join(struct.pack('<BBBB', c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in palette)
    off = 14 + len(info) + len(table)
    return b'BM' + struct.pack('<IHHI', off + len(pixels), 0, 0, off) + info + table + pixels


def pictures():
    grey = [i * 0x010101 for i in range(256)]
    cases = {
        '1bit.bmp': bmp(1, 9, 2, [0, 0xFFFFFF], b'\xaa\x80\0\0\x55\x00\0\0'),
        '4bit.bmp': bmp(4, 3, 2, grey[:16], b'\x01\xf0\0\0\x78\x90\0\0'),
        '8bit.bmp': bmp(8, 3, -2, grey, b'\x01\x02\x03\0\x04\x05\x06\0'),
        'rle8.bmp': bmp(8, 4, 3, grey, b'\x04\x07\x00\x00\x00\x04\x01\x02\x03\x04\x00\x00\x02\x09\x02\x02\x00\x01', 1),
        'rle4.bmp': bmp(4, 4, 2, grey[:16], b'\x04\x12\x00\x00\x00\x04\x12\x34\x00\x01', 2),
        '24bit.bmp': bmp(24, 2, 2, [], b'\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0a\x0b\x0c\0\0'),
        '32bit.bmp': bmp(32, 1, 2, [], b'\x01\x02\x03\x00\x04\x05\x06\x00'),
        'cut.bmp': bmp(8, 16, 16, grey, b'\x01' * 20),
    }
    for name, data in cases.items():
        put('bitmap', name, data)
        put('bmp2png', name, data)


def gif(width, height, pixels, interlace=False, transparent=None, local=False):
    """A GIF of 8-bit codes without compression: a clear code every 254
    codes keeps the code size at 9 bits."""
    table = b''.join(bytes((i, 255 - i, i // 2)) for i in range(256))
    out = b'GIF89a' + struct.pack('<HHBBB', width, height, 0x80 | 0x70 | 7 if not local else 0x70, 0, 0)
    if not local:
        out += table
    if transparent is not None:
        out += b'\x21\xf9\x04\x01\x00\x00' + bytes((transparent,)) + b'\x00'
    flags = (0x40 if interlace else 0) | (0x87 if local else 0)
    out += b'\x2c' + struct.pack('<HHHHB', 0, 0, width, height, flags)
    if local:
        out += table
    codes = []
    for i, p in enumerate(pixels):
        if i % 254 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    bitbuf = 0
    nbits = 0
    data = bytearray()
    for c in codes:
        bitbuf |= c << nbits
        nbits += 9
        while nbits >= 8:
            data.append(bitbuf & 0xFF)
            bitbuf >>= 8
            nbits -= 8
    if nbits:
        data.append(bitbuf & 0xFF)
    out += b'\x08'
    for i in range(0, len(data), 255):
        piece = data[i:i + 255]
        out += bytes((len(piece),)) + piece
    return out + b'\x00\x3b'


def gifs():
    put('gif2png', 'small.gif', gif(4, 3, list(range(12))))
    put('gif2png', 'interlaced.gif', gif(3, 9, [i * 7 % 256 for i in range(27)], interlace=True))
    put('gif2png', 'transparent_local.gif', gif(20, 20, [i % 256 for i in range(400)], transparent=5, local=True))


def plm(plmc):
    with tempfile.TemporaryDirectory() as tmp:
        for path in sorted(glob.glob(os.path.join(ROOT, 'tests', 'golden', '*.epl')))[:8] + [
                os.path.join(ROOT, 'examples', 'demo', 'demo.epl')]:
            name = os.path.splitext(os.path.basename(path))[0]
            script = os.path.join(tmp, name + '.epl')
            open(script, 'wb').write(open(path, 'rb').read())
            out = os.path.join(tmp, name + '.plm')
            song = os.path.join(tmp, 'song.mid')
            open(song, 'wb').write(open(os.path.join(ROOT, 'examples', 'demo', 'demo.mid'), 'rb').read())
            # Names starting with "/" are switches: the files are named in the folder.
            subprocess.run([plmc, name + '.epl', name + '.plm', 'song.mid', '/D'],
                           stdout=subprocess.DEVNULL, cwd=tmp)
            if os.path.exists(out):
                put('plmdump', name + '.plm', open(out, 'rb').read())
                put('plmview', name + '.plm', open(out, 'rb').read())


def utf8_scripts():
    """UTF-8 script files for the conversion to Shift-JIS."""
    kana = 'うた 歌詞 カタカナ ｶﾀｶﾅ ①Ⅲ㈱ ～－∥￢ ¥‾'.encode('utf-8')
    put('utf8', 'japanese.epl',
        b'PelmorWRD(2);\n$' + kana + b'\nDrawText(0, 0, 7, "' + kana + b'");\n')
    put('utf8', 'bom_crlf.epl', b'\xef\xbb\xbfPelmorWRD(2);\r\n$\xe6\xad\x8c\r\n\r\nWait(1);\r\n')
    put('utf8', 'emoji.epl',
        '$😀 👍🏽 👨‍👩‍👧 𠮷野家 é ü ñ ß Ω\n'.encode('utf-8'))
    # Bad bytes: a stray continuation, overlong forms, a surrogate, a value
    # past U+10FFFF, characters cut short at a line end and at the end.
    put('utf8', 'bad_bytes.epl',
        b'$\x80 \xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xff\xfe\n'
        b'$\xe3\x81\n$\xf0\x9f\x98\n\xe3')
    put('utf8', 'nul_and_directive.epl',
        b'$\xe6\xad\x8c\x00\xff tail\n  \t\n$\xe3\x81\x82\n')
    put('utf8', 'bom_only.epl', b'\xef\xbb\xbf')
    put('utf8', 'many_bad.epl', b'$' + b'\xff \xf0\x9f\x98\x80 ' * 30 + b'\n$\xc3\n')


def words_files():
    """Words files of plmlyrics: syllables, holds, screens, encodings."""
    put('words', 'english.txt',
        b'Twin|kle twin-kle lit|tle star__\nHow I won|der what you are\n\n'
        b'_Up a|bove well-|known - x_\n')
    put('words', 'crlf_bom.txt', b'\xef\xbb\xbfla|la\r\n\r\n\xe3\x81\x95|\xe3\x81\x8f_\r\n')
    # Shift-JIS whose second bytes are "|" (0x7C), "\\" (0x5C) and "_" (0x5F),
    # and a lead byte at the very end.
    put('words', 'shift_jis.txt', b'\x83\x7c|\x83\x5c\x82\x5f_x\n\n\x83')
    put('words', 'too_many.txt', b'a b c d e f g h i j k\n' * 3 + b'|||___---\t\x00\x7f\n')
    put('words', 'cp1252.txt', b'\x93caf\xe9\x94 na|\xefve\n')


def lsp_sessions():
    """Byte streams of a language client: framed JSON-RPC messages."""
    import json

    def frame(msg):
        body = json.dumps(msg, ensure_ascii=False).encode('utf-8')
        return b'Content-Length: %d\r\n\r\n' % len(body) + body

    def request(i, method, params):
        return frame({'jsonrpc': '2.0', 'id': i, 'method': method, 'params': params})

    def notify(method, params):
        return frame({'jsonrpc': '2.0', 'method': method, 'params': params})

    uri = 'file:///nonexistent/show.epl'
    at = {'textDocument': {'uri': uri}, 'position': {'line': 2, 'character': 3}}
    script = open(os.path.join(ROOT, 'tests', 'golden', 'author_mistakes.epl'), encoding='utf-8').read()
    init = request(1, 'initialize', {'capabilities': {'general': {'positionEncodings': ['utf-8']}}})
    session = (init + notify('initialized', {}) +
               notify('textDocument/didOpen', {'textDocument': {'uri': uri, 'languageId': 'epl',
                                                                'version': 1, 'text': script}}) +
               notify('textDocument/didChange', {'textDocument': {'uri': uri, 'version': 2},
                                                 'contentChanges': [{'text': 'PelmorWRD(2);\n'
                                                     '#include "x.epl"\n$\u65e5 \U0001F600\nBox(1,"a");\n'}]}) +
               request(2, 'textDocument/hover', at) +
               request(3, 'textDocument/completion', at) +
               request(4, 'textDocument/definition', {'textDocument': {'uri': uri},
                                                      'position': {'line': 1, 'character': 12}}) +
               notify('textDocument/didClose', {'textDocument': {'uri': uri}}) +
               request(5, 'shutdown', None) + notify('exit', None))
    put('lsp', 'session', session)
    put('lsp', 'malformed',
        b'Content-Length: 3\r\n\r\n{{{' + b'no header\r\n\r\n' + b'Content-Length: x\r\n\r\n' +
        frame([1, 2]) + frame({'id': [1], 'method': 'shutdown'}) + frame({'id': 1}) + init +
        request(2, 'textDocument/hover', {'position': 5}) + request(3, 'nothing', {}) +
        b'Content-Length: 999999999999\r\n\r\n')


def fonts():
    glyph8 = b'0000000018242442427E424242420000'
    put('font', 'two_glyphs.hex', b'0041:' + glyph8 + b'\n3042:' + b'0' * 62 + b'FF\n')
    put('font', 'duplicates_planes_and_bad_lines.hex',
        b'0041:' + glyph8 + b'\r\n0041:' + b'F' * 32 + b'\r\n1F600:' + glyph8 +
        b'\nZZZZ:00\n123456789:00\n:00\n0042:0G' + glyph8[2:] + b'\n')


if __name__ == '__main__':
    fonts()
    lsp_sessions()
    scripts()
    midi()
    notes()
    pictures()
    gifs()
    utf8_scripts()
    words_files()
    plm(sys.argv[1])
