#!/usr/bin/env python3
"""Fails on an #include that runs against the layering of src/.

Every file under src/ belongs to one library folder: a subsystem's logic
(src/<subsystem>/), its windows (src/<subsystem>/ui/), or, inside the engine,
one of its concern folders (src/engine/<concern>/) or the glue above them
(src/engine/). An include "<folder>/<file>.h" is allowed when it stays in its
own folder, when windows include the logic of their own subsystem, or when it
goes down to a folder of a lower rank. Logic never includes windows (only
src/app, which wires them, does). What is
left (sideways between folders of one rank) must be listed in ALLOWED below.
The engine and the post-processing (not their windows) never include the
settings record: they are handed the slices of it they read.

Usage: check_layering.py <src folder>   (exit status 1 on a violation)
"""
import os
import re
import sys

ENGINE_CONCERNS = ('nntp', 'queue', 'nzb', 'decode', 'archive')

# Lower ranks come first; a folder may include folders of a lower rank.
RANK = {
    'foundation': 0,
    'foundation/ui': 1,
    # The engine's concerns sit side by side, the glue that ties them above.
    **{'engine/' + c: 2 for c in ENGINE_CONCERNS},
    'engine': 3,
    'engine/ui': 4,
    # Post-processing and the headless parts of the later subsystems build on
    # the engine; the statistics recorders need only the foundation, so the
    # shell may use them.
    'postprocess': 5,
    'stats': 5,
    'search': 5,
    'rss': 5,
    'explorer': 5,
    'newsgroups': 5,
    'postprocess/ui': 6,
    'shell': 7,
    # The setup's host of the provider wizard works on the shell's runtime.
    'setup': 8,
    'shell/ui': 8,
    # The search, RSS, statistics and setup windows build on the shell.
    'search/ui': 9,
    'rss/ui': 9,
    'newsgroups/ui': 9,
    'stats/ui': 9,
    'setup/ui': 9,
    'explorer/ui': 9,
    'app': 10,
}

# Sideways includes between folders of one rank that the code makes today,
# each with the reason it is allowed: (from, to): why.
ALLOWED = {
    ('engine/archive', 'engine/decode'):
        'the stored-entry reader checks and joins CRC-32s as the decoder does',
    ('engine/decode', 'engine/nntp'):
        'the article cache is the admission the download workers declare',
    ('engine/nzb', 'engine/archive'):
        'NZB files are taken out of ZIP, GZIP and RAR archives for the import',
    ('engine/nzb', 'engine/queue'):
        'the import builds queue collections from what an NZB says',
    ('engine/queue', 'engine/decode'):
        'parts the cache could not write at shut-down go back to the queue',
    ('engine/queue', 'engine/nntp'):
        'the queue hands out segments per server group and reads task records',
    ('rss', 'stats'):
        'the feed database opens through the SQLite wrapper of the statistics, '
        'and accepted and refused feed items count in the session figures',
}

# The settings record, loaded, saved and edited above the engine and the
# post-processing; the folders that get only slices of it (foundation/*Settings.h).
SETTINGS_RECORD = 'foundation/Options.h'
SLICES_ONLY = {'engine', 'postprocess', *('engine/' + c for c in ENGINE_CONCERNS)}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    """The library folder of a path relative to src/, or None outside one."""
    parts = path.split('/')
    if len(parts) < 2 or parts[0] not in {f.split('/')[0] for f in RANK}:
        return None
    top = parts[0]
    if len(parts) > 2 and parts[1] == 'ui':
        return top + '/ui'
    if top == 'engine' and len(parts) > 2 and parts[1] in ENGINE_CONCERNS:
        return 'engine/' + parts[1]
    return top


def has_windows(folder):
    # The program's own folder builds the windows it wires together.
    return folder.endswith('/ui') or folder == 'app'


def allowed(source, target):
    if source == target:
        return True
    if (source, target) in ALLOWED:
        return True
    if target.endswith('/ui') and not has_windows(source):
        return False  # logic never includes windows
    if source.endswith('/ui') and target == source[:-3]:
        return True  # windows use their own subsystem's logic
    return RANK[target] < RANK[source]


def check(src):
    problems = []
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(('.h', '.cpp')):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, src).replace(os.sep, '/')
            source = folder_of(rel)
            if source is None or source not in RANK:
                continue
            with open(full, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                target = folder_of(included)
                if target is None or target not in RANK:
                    continue
                if included == SETTINGS_RECORD and source in SLICES_ONLY:
                    problems.append('%s: includes "%s" (%s gets settings slices)' %
                                    (rel, included, source))
                    continue
                if not allowed(source, target):
                    problems.append('%s: includes "%s" (%s -> %s)' %
                                    (rel, included, source, target))
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print('%d include(s) against the layering' % len(problems))
        return 1
    print('layering holds')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
