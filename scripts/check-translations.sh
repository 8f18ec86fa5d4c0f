#!/usr/bin/env bash
# Fails when an interface text has no translation, when a translation file keeps a text the
# sources no longer say, or when a file is not what scripts/update-translations.sh writes.
# Runs lupdate into a temporary copy and leaves resources/translations alone.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash scripts/update-translations.sh --into "$work/ts"
bash scripts/translation-folders.sh >"$work/folders"

# Every text in src, wherever it is said: those outside a folder with translation files are
# in none of them.
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
[[ -x $lupdate ]] || lupdate=$(command -v lupdate)
timeout 300 "$lupdate" -silent -locations none -I src src -ts "$work/everything.ts"

python3 - "$work" <<'PY'
import os, subprocess, sys
import xml.etree.ElementTree as ET

work = sys.argv[1]
problems = []

def messages(path):
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            translation = message.find('translation')
            forms = [f.text or '' for f in translation.iter('numerusform')] if translation is not None else []
            text = (translation.text or '') if translation is not None else ''
            yield (name, message.findtext('source'), message.findtext('comment') or ''), \
                translation.get('type') if translation is not None else None, \
                all(forms) if forms else bool(text)

def describe(key):
    context, source, comment = key
    return f'{context} "{source}"' + (f' ({comment})' if comment else '')

folders = dict(reversed(line.split()) for line in open(os.path.join(work, 'folders')))
ts_dir = os.path.join(work, 'ts')
known = set()
for ts in sorted(os.listdir('resources/translations')):
    if ts not in folders:
        problems.append(f'{ts}: no CMakeLists.txt under src names it in velmora_add_translations')
        continue
    code = ts.rsplit('_', 1)[1][:-3]
    language = {'en': 'English plural forms', 'ja': 'Japanese translation'}.get(code, f'translation ({code})')
    for key, kind, translated in messages(os.path.join(ts_dir, ts)):
        if kind in ('vanished', 'obsolete'):
            problems.append(f'{ts}: no longer in {folders[ts]}: {describe(key)}')
            continue
        known.add(key)
        if kind == 'unfinished' or not translated:
            problems.append(f'{ts}: no {language}: {describe(key)}')
    committed = os.path.join('resources/translations', ts)
    if open(committed, 'rb').read() != open(os.path.join(ts_dir, ts), 'rb').read():
        diff = subprocess.run(['diff', '-u', committed, os.path.join(ts_dir, ts)],
                              capture_output=True, text=True).stdout
        problems.append(f'{ts}: differs from what scripts/update-translations.sh writes:\n'
                        + '\n'.join(diff.splitlines()[2:40]))
for ts, folder in sorted(folders.items()):
    if not os.path.exists(os.path.join('resources/translations', ts)):
        problems.append(f'{ts}: named in {folder}/CMakeLists.txt but missing; '
                        'scripts/update-translations.sh makes it')
for key, _, _ in messages(os.path.join(work, 'everything.ts')):
    if key not in known:
        problems.append(f'said outside every folder with translation files: {describe(key)}')

for problem in problems:
    print(problem)
if problems:
    print(f'{len(problems)} translation problem(s); write the translations in the files named, and '
          'run scripts/update-translations.sh (see docs/architecture.md)')
    sys.exit(1)
PY
