#!/usr/bin/env bash
# Shows that the translations the program looks up are the same as at a given revision: compiles
# the translation files of both with lrelease, as the build does, reads the compiled files back,
# and compares, per language, the translation of every context, source text and comment. A text
# may move from one file to another; none may change, and none may be lost.
#
#   scripts/compare-translations.sh REVISION
set -euo pipefail
cd "$(dirname "$0")/.."
revision=${1:?usage: scripts/compare-translations.sh REVISION}

bin=/usr/lib/qt6/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/before" "$work/after"
git archive "$revision" resources/translations | tar -x -C "$work/before"
cp -r resources "$work/after/"
for side in before after; do
  for ts in "$work/$side"/resources/translations/*.ts; do
    "$bin/lrelease" -silent "$ts" -qm "${ts%.ts}.qm"
    "$bin/lconvert" -i "${ts%.ts}.qm" -o "${ts%.ts}.read.ts"
  done
done

python3 - "$work" <<'PY'
import glob, os, sys
import xml.etree.ElementTree as ET

work = sys.argv[1]

def read(path):
    table = {}
    for context in ET.parse(path).getroot().iter('context'):
        for message in context.iter('message'):
            translation = message.find('translation')
            if translation is None or translation.get('type') in ('vanished', 'obsolete'):
                continue
            forms = tuple(f.text or '' for f in translation.iter('numerusform'))
            key = (context.findtext('name'), message.findtext('source'), message.findtext('comment') or '')
            table[key] = forms or translation.text or ''
    return table

def side(name):
    # Per language, the compiled files in the order the program installs them, and every text the
    # sources of the files ask for.
    files, asked = {}, set()
    for path in sorted(glob.glob(os.path.join(work, name, 'resources/translations/*.ts'))):
        if path.endswith('.read.ts'):
            continue
        language = path.rsplit('_', 1)[1][:-3]
        files.setdefault(language, []).append(read(path[:-3] + '.read.ts'))
        asked |= {(language,) + key for key in read(path)}
    return files, asked

def look_up(files, language, context, source, comment):
    # The last installed translator answers first; each tries the comment, then none (the
    # compiled files leave out comments that no other entry needs).
    for table in reversed(files.get(language, [])):
        for key in ((context, source, comment), (context, source, '')):
            if key in table:
                return table[key]
    return None

before, asked_before = side('before')
after, asked_after = side('after')
problems = []
for request in sorted(asked_before | asked_after):
    old, new = look_up(before, *request), look_up(after, *request)
    if old != new:
        problems.append(f'{request}: {old!r} -> {new!r}')
for problem in problems:
    print(problem)
print(f'{len(asked_before | asked_after)} texts looked up, {len(problems)} changed')
sys.exit(1 if problems else 0)
PY
