#!/usr/bin/env python3
"""Measures the time (elapsed and CPU) and peak memory of every program of the tool chain on
the bad inputs of docs/bad-input.md and on every saved fuzz input
(fuzz/corpus), each run under /usr/bin/time and a timeout. Prints, per
program, the number of runs and the largest elapsed time and peak memory
with the input that gave them, then every run over 2 s or 300 MB, that
timed out, or that ended by a signal. Exit status 1 when there is such a
run.

    tests/measure_bad_input.py [BIN]     (default build/bin; `make measure-bad-input`)

Everything is built and run in a temporary folder: nothing is written into
the source tree. It is a measurement, not a test: run it on a quiet
machine, once."""
import os, shutil, struct, subprocess, sys, tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT_SECONDS = 2.0
LIMIT_KB = 300 * 1024
TIMEOUT_SECONDS = 20
PROGRAMS = ['plmc', 'plmdump', 'plmview', 'idxroll', 'hueprint', 'bmp2png', 'gif2png',
            'plmnotes']


# --- Files of the bad-input table -----------------------------------------

def le(fmt, *values):
    return struct.pack('<' + fmt, *values)


def bmp(width, height, bits=8, compression=0, pixels=b'', size_image=None, colours=None):
    """A BMP with a full grey palette (for 8 bits and less) and `pixels`."""
    entries = colours if colours is not None else (1 << bits if bits <= 8 else 0)
    palette = b''.join(bytes([i % 256] * 3 + [0]) for i in range(entries))
    offset = 14 + 40 + len(palette)
    if size_image is None:
        size_image = len(pixels) if compression else 0
    return (b'BM' + le('IHHI', offset + len(pixels), 0, 0, offset) +
            le('IiiHHIIiiII', 40, width, height, 1, bits, compression, size_image, 0, 0, 0, 0) +
            palette + pixels)


def gif_lzw_one_colour(pixels):
    """LZW data (minimum code size 2) that gives `pixels` pixels of index 0:
    strings of ever greater length, a clear code when the table is full."""
    clear, end = 4, 5
    codes = [(clear, 3)]
    done = 0
    size = 3
    while done < pixels:
        following, size, length, first = 6, 3, 1, True
        while done < pixels and following < 4096:
            take = min(length, pixels - done)
            codes.append((0 if take == 1 else 6 + take - 2, size))
            done += take
            if not first:
                following += 1
            first = False
            length = take + 1
            if following >= 1 << size and size < 12:
                size += 1
        if done < pixels:
            codes.append((clear, size))
    codes.append((end, size))
    out, bits, count = bytearray(), 0, 0
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits)
    return bytes(out)


def gif(width, height, data):
    head = (b'GIF89a' + le('HHBBB', width, height, 0x81, 0, 0) +
            bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255]) +
            b',' + le('HHHHB', 0, 0, width, height, 0) + bytes([2]))
    blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return head + blocks + b'\x00;'


def chunk(name, body, length=None):
    return name + struct.pack('>I', len(body) if length is None else length) + body


def smf(division=96, track=b'\x00\xff\x58\x04\x04\x02\x18\x08\x00\xff\x2f\x00',
        length=None, ntracks=1):
    return chunk(b'MThd', struct.pack('>HHH', 1, ntracks, division)) + chunk(b'MTrk', track, length)


GARBAGE = bytes(i % 256 for i in range(12 * 256))
HEADER = b'PelmorWRD(2);\n'


def table_cases(plmc):
    """(label, {file: bytes or None for a folder or a link target}, [(program, args)])"""
    cases = []

    def case(label, files, runs):
        cases.append((label, files, runs))

    every = lambda n: [('plmc', [n + '.epl']), ('plmdump', [n + '.plm']),
                       ('plmview', [n + '.plm']), ('idxroll', [n + '.bmp', '1', 'o']),
                       ('hueprint', [n + '.bmp']), ('bmp2png', [n + '.bmp']),
                       ('gif2png', [n + '.gif']), ('plmnotes', [n + '.mid'])]
    exts = ['epl', 'plm', 'bmp', 'gif', 'mid']
    case('missing file', {}, every('gone'))
    case('folder', {'d.' + e: None for e in exts}, every('d'))
    case('empty file', {'e.' + e: b'' for e in exts}, every('e'))
    case('binary garbage', {'g.' + e: GARBAGE for e in exts}, every('g'))
    case('/dev/zero', {'z.' + e: '/dev/zero' for e in ['plm', 'bmp', 'gif', 'mid']},
         [r for r in every('z') if r[0] != 'plmc'])
    case('/dev/zero included', {'s.epl': HEADER + b'#include "/dev/zero"\n'}, [('plmc', ['s'])])

    scripts = {
        'NUL byte': HEADER + b'Wait(1);\x00 Wait(2);\nWait(3);\n',
        'CR-only line ends': HEADER.replace(b'\n', b'\r') + b'Wait(1);\rWait(2);\r' * 1000,
        'line of 100,000 bytes': HEADER + b'Wait(1);' + b' ' * 100000 + b'Wait(2);\n',
        'a million statements on one line': HEADER + b'Wait(1);' * 1000000 + b'\n',
        'control bytes': HEADER + b'\x1b]0;title\x07 Wait(1);\n\x1b[2J"\x1b[31m";\n',
        'bad UTF-8': b'\xef\xbb\xbf' + HEADER + b'"\xf0\x9f\x98\x80 \xff\xfe";\n' * 30,
        'a warning for each of 150,000 statements on one line': HEADER + b'End();' * 150000 + b'\n',
        'Fade of step 1 over the longest span': HEADER + b'Fade(0, 1, 268435455, 1);\n',
        'MoveEffect of blocks over the largest rectangle':
            HEADER + b'MoveEffect(40, 192, 4, 0, 0, 65535, 65535, 0, 0, 1, 2, 0);\n',
        'many fades just under the bound of the records':
            HEADER + b'Fade(0, 1, 1000000, 1);\nStart();\n' * 3,
    }
    for label, text in scripts.items():
        case(label, {'s.epl': text}, [('plmc', ['s'])])
    nested = {'s.epl': HEADER + b'#include "i1.epl"\n'}
    for i in range(1, 101):
        nested['i%d.epl' % i] = b'Wait(1);\n#include "i%d.epl"\n' % (i + 1)
    case('100 nested includes', nested, [('plmc', ['s'])])
    case('include cycle', {'s.epl': HEADER + b'#include "c.epl"\n',
                           'c.epl': b'Wait(1);\n#include "s.epl"\n'}, [('plmc', ['s'])])

    midis = {
        'MIDI not an SMF': b'RIFF' + GARBAGE,
        'MIDI zero division': smf(division=0),
        'MIDI SMPTE division': smf(division=0xE728),
        'MIDI truncated chunk': smf()[:-5],
        'MIDI oversized chunk': smf(length=0xFFFFFFF0),
        'MIDI 5-byte variable-length number': smf(track=b'\xff\xff\xff\xff\x7f\xff\x2f\x00'),
        'MIDI many tracks claimed': smf(ntracks=65535),
    }
    timing = HEADER + b'SetTime(5);\nStart();\nEnd();\n'
    for label, data in midis.items():
        case(label, {'s.epl': timing, 'm.mid': data},
             [('plmc', ['s', 's.plm', 'm.mid']), ('plmnotes', ['m.mid'])])

    # PLM files: a real one cut short, with bytes after it, with a
    # variable-length number of 5 bytes put where its records start.
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, 'r.epl'), 'wb') as f:
            f.write(HEADER + b'Wait(1);\nStart();\nWait(2);\nEnd();\n')
        subprocess.run([plmc, 'r'], cwd=work, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(os.path.join(work, 'r.plm'), 'rb') as f:
            real = f.read()
    plms = {
        'PLM truncated record': real[:-3],
        'PLM bytes after the data': real + GARBAGE,
        'PLM 5-byte variable-length number': real[:16] + b'\xff' * 8 + real[16:],
    }
    for label, data in plms.items():
        case(label, {'p.plm': data}, [('plmdump', ['p.plm']), ('plmview', ['p.plm'])])

    pictures = {
        'BMP claiming 30000 x 30000': bmp(30000, 30000),
        'BMP 24-bit claiming 30000 x 30000': bmp(30000, 30000, bits=24),
        'BMP RLE8 16000 x 16000 in two bytes': bmp(16000, 16000, compression=1, pixels=b'\x00\x01'),
        'BMP RLE8 16000 x 16000 of end-of-lines': bmp(16000, 16000, compression=1,
                                                       pixels=b'\x00\x00' * 16000 + b'\x00\x01'),
        'BMP RLE8 16000 x 16000 of runs and deltas': bmp(
            16000, 16000, compression=1,
            pixels=(b'\xff\x07' * 60 + b'\x00\x02\xff\xff') * 2000 + b'\x00\x01'),
        'BMP RLE4 16000 x 16000 in two bytes': bmp(16000, 16000, bits=4, compression=2,
                                                    pixels=b'\x00\x01'),
        'BMP RLE8 claiming 2^31 bytes of data': bmp(16000, 16000, compression=1,
                                                     pixels=b'\x05\x01\x00\x01', size_image=1 << 31),
        'BMP negative width': bmp(-3, 2),
        'BMP zero height': bmp(3, 0),
        'BMP truncated pixel data': bmp(64, 64, pixels=bytes(100)),
    }
    for label, data in pictures.items():
        case(label, {'p.bmp': data}, [('idxroll', ['p', '3', 'o']), ('hueprint', ['p']),
                                      ('bmp2png', ['p.bmp'])])
    gifs = {
        'GIF claiming 20000 x 20000': gif(20000, 20000, b'\x84\x01'),
        'GIF claiming 8000 x 8000 in little data': gif(8000, 8000, GARBAGE[:200]),
        'GIF of 8192 x 8192 real pixels': gif(8192, 8192, gif_lzw_one_colour(8192 * 8192)),
        'GIF of 16000 x 16000 real pixels': gif(16000, 16000, gif_lzw_one_colour(16000 * 16000)),
        'GIF truncated': gif(640, 400, gif_lzw_one_colour(640 * 400))[:-40],
    }
    for label, data in gifs.items():
        case(label, {'p.gif': data}, [('gif2png', ['p.gif'])])

    case('output in a missing folder', {'s.epl': HEADER, 'p.bmp': bmp(4, 4, pixels=bytes(16))},
         [('plmc', ['s', 'no/o.plm']), ('idxroll', ['p', '1', 'no/o'])])
    case('full disk', {'s.epl': HEADER + b'Wait(1);\n' * 1000}, [('plmc', ['s', '/dev/full'])])
    case('output that is an input', {'s.epl': HEADER, 'p.bmp': bmp(4, 4, pixels=bytes(16)),
                                     'p.png': 'p.bmp'},
         [('plmc', ['s', 's.epl']), ('bmp2png', ['p.bmp'])])
    case('names with blanks and shell characters',
         {'a b;$(x).epl': HEADER + b'LoadPicture(1, 1, "a b;$(x).bmp");\n',
          'a b;$(x).bmp': bmp(4, 4, pixels=bytes(16))},
         [('plmc', ['a b;$(x)']), ('bmp2png', ['a b;$(x).bmp'])])
    return cases


# --- The fuzz corpora ---------------------------------------------------------

SONG_SCRIPT = HEADER + b'SetTime(5);\nStart();\nSetTime(9, 3);\nStart();\nEnd();\n'
CORPORA = {
    'compile': [('s.epl', None, 'plmc', ['s'])],
    'smf': [('m.mid', SONG_SCRIPT, 'plmc', ['s', 's.plm', 'm.mid']),
            ('m.mid', None, 'plmnotes', ['m.mid'])],
    'plmnotes': [('m.mid', None, 'plmnotes', ['m.mid']),
                 ('m.mid', None, 'plmnotes', ['m.mid', '--track', '1'])],
    'bitmap': [('p.bmp', None, 'idxroll', ['p', '3', 'o']), ('p.bmp', None, 'hueprint', ['p'])],
    'bmp2png': [('p.bmp', None, 'bmp2png', ['p.bmp'])],
    'gif2png': [('p.gif', None, 'gif2png', ['p.gif'])],
    'plmdump': [('p.plm', None, 'plmdump', ['p.plm'])],
    'plmview': [('p.plm', None, 'plmview', ['p.plm'])],
}


# --- Running ------------------------------------------------------------------

def lay_out(folder, files):
    for name, content in files.items():
        path = os.path.join(folder, name)
        if content is None:
            os.mkdir(path)
        elif isinstance(content, str):
            os.symlink(content, path)
        else:
            with open(path, 'wb') as f:
                f.write(content)


def measure(bin_dir, work, program, args, files):
    """Runs `program` in a fresh folder holding `files`; returns (seconds,
    CPU seconds, KB, problem or '')."""
    run = os.path.join(work, 'run')
    shutil.rmtree(run, ignore_errors=True)
    os.mkdir(run)
    lay_out(run, files)
    report = os.path.join(work, 'time.txt')
    result = subprocess.run(
        ['/usr/bin/time', '-f', '%e %U %S %M', '-o', report, 'timeout', '-k', '5',
         str(TIMEOUT_SECONDS), os.path.join(bin_dir, program)] + args,
        cwd=run, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    with open(report) as f:
        lines = f.read().splitlines()
    seconds, user, system, kb = lines[-1].split()
    problem = ''
    if any('terminated by signal' in line for line in lines):
        problem = lines[0].strip()
    elif result.returncode in (124, 137):
        problem = 'timed out after %d s' % TIMEOUT_SECONDS
    elif result.returncode not in (0, 1):
        problem = 'exit status %d' % result.returncode
    return float(seconds), float(user) + float(system), int(kb), problem


def main():
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'bin'))
    for tool in ['/usr/bin/time'] + [os.path.join(bin_dir, p) for p in PROGRAMS]:
        if not os.access(tool, os.X_OK):
            sys.exit('measure_bad_input: %s is missing (make build; Debian package time)' % tool)
    results = {p: [] for p in PROGRAMS}  # (seconds, cpu, kb, problem, input, size)
    work = tempfile.mkdtemp(prefix='measure-bad-input.')
    try:
        for label, files, runs in table_cases(os.path.join(bin_dir, 'plmc')):
            size = sum(len(c) for c in files.values() if isinstance(c, bytes))
            for program, args in runs:
                r = measure(bin_dir, work, program, args, files)
                results[program].append(r + ('table: ' + label, size))
        for corpus, uses in CORPORA.items():
            folder = os.path.join(ROOT, 'fuzz', 'corpus', corpus)
            for name in sorted(os.listdir(folder)):
                with open(os.path.join(folder, name), 'rb') as f:
                    data = f.read()
                for as_name, script, program, args in uses:
                    files = {as_name: data}
                    if script is not None:
                        files['s.epl'] = script
                    r = measure(bin_dir, work, program, args, files)
                    results[program].append(r + (corpus + '/' + name, len(data)))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    # Elapsed time is what a user waits; CPU time (user and system) is
    # shown beside it, since other work on the machine stretches the first.
    print('%-9s %5s  %-60s %s' % ('program', 'runs', 'longest run: elapsed, CPU (input)',
                                  'most memory (input)'))
    flagged = []
    for program in PROGRAMS:
        runs = results[program]
        slow = max(runs, key=lambda r: r[0])
        big = max(runs, key=lambda r: r[2])
        print('%-9s %5d  %-60s %s' % (
            program, len(runs), '%.2f s, %.2f s (%s)' % (slow[0], slow[1], slow[4]),
            '%.1f MB (%s)' % (big[2] / 1024, big[4])))
        for seconds, cpu, kb, problem, what, size in runs:
            if problem or seconds > LIMIT_SECONDS or kb > LIMIT_KB:
                flagged.append('%s %s (%d bytes): %.2f s elapsed, %.2f s CPU, %.1f MB%s' %
                               (program, what, size, seconds, cpu, kb / 1024,
                                ', ' + problem if problem else ''))
    print('\nRuns over %g s or %d MB, timed out or ended by a signal: %s' %
          (LIMIT_SECONDS, LIMIT_KB // 1024, len(flagged) or 'none'))
    for line in flagged:
        print('  ' + line)
    return 1 if flagged else 0


if __name__ == '__main__':
    sys.exit(main())
