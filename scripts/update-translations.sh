#!/usr/bin/env bash
# Rewrites every translation file with lupdate from the sources that say its texts, keeping each
# translation whose context, source text and comment are unchanged.
#
# A folder's translation files are the ones its CMakeLists.txt names in velmora_add_translations
# (resources/translations/<subsystem>_<language>.ts); lupdate reads that folder and the folders
# below it. The English files hold only the plural forms.
#
#   scripts/update-translations.sh [--drop-obsolete] [--into DIR]
#
# Texts that vanished from the sources stay in the files, marked "vanished", until they are
# dropped with --drop-obsolete; scripts/check-translations.sh names them. --into writes the
# files to DIR instead of resources/translations (the check compares that copy).
set -euo pipefail
cd "$(dirname "$0")/.."

lupdate=${LUPDATE:-}
if [[ -z $lupdate ]]; then
  for candidate in /usr/lib/qt6/bin/lupdate "$(command -v lupdate6 || true)" "$(command -v lupdate || true)"; do
    if [[ -n $candidate && -x $candidate ]]; then lupdate=$candidate; break; fi
  done
fi
[[ -n $lupdate ]] || { echo "lupdate (qt6-l10n-tools) is not installed" >&2; exit 1; }

drop=()
into=resources/translations
while (($#)); do
  case $1 in
    --drop-obsolete) drop=(-no-obsolete) ;;
    --into) into=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [[ $into != resources/translations ]]; then
  mkdir -p "$into"
  cp resources/translations/*.ts "$into/"
fi

# "folder file.ts" for every file a CMakeLists.txt under src names.
folders=$(bash scripts/translation-folders.sh)
run_lupdate() {
  while read -r folder ts; do
    options=(-silent -locations none -no-ui-lines -I src "$@")
    [[ $ts == *_en.ts ]] && options+=(-pluralonly)
    # lupdate can loop on some expressions; a stuck run fails rather than holding the build.
    timeout 300 "$lupdate" "${options[@]}" "$folder" -ts "$into/$ts"
  done <<<"$folders"
}
run_lupdate "${drop[@]}"

# A text that moved to another folder is new, and untranslated, in that folder's file: it takes
# the translation that the same context, source text and comment has in another file of the
# language, and its old entry, now vanished, goes. lupdate then writes the files again in its
# own form.
python3 - "$into" <<'PY'
import glob, os, sys
import xml.etree.ElementTree as ET

into = sys.argv[1]
def key(message, context):
    return (context, message.findtext('source'), message.findtext('comment') or '')
def done(translation):
    forms = list(translation.iter('numerusform'))
    return translation.get('type') is None and (all(f.text for f in forms) if forms else bool(translation.text))

trees = {path: ET.parse(path) for path in sorted(glob.glob(os.path.join(into, '*.ts')))}
def entries(path):
    for context in trees[path].getroot().iter('context'):
        for message in context.findall('message'):
            yield context, message, key(message, context.findtext('name'))

for language in {path.rsplit('_', 1)[1] for path in trees}:
    paths = [path for path in trees if path.endswith('_' + language)]
    live, old = {}, {}
    for path in paths:
        for _, message, k in entries(path):
            translation = message.find('translation')
            if translation.get('type') in ('vanished', 'obsolete'):
                old.setdefault(k, translation)
            elif done(translation):
                live.setdefault(k, translation)
    for path in paths:
        changed = False
        for context, message, k in list(entries(path)):
            translation = message.find('translation')
            kind = translation.get('type')
            if kind == 'unfinished' and (k in live or k in old):
                source = live.get(k, old.get(k))
                message.remove(translation)
                copy = ET.fromstring(ET.tostring(source))
                copy.attrib.pop('type', None)
                copy.tail = translation.tail
                message.append(copy)
                live.setdefault(k, copy)
                changed = True
            elif kind in ('vanished', 'obsolete') and k in live:
                context.remove(message)
                changed = True
        if changed:
            trees[path].write(path, encoding='utf-8', xml_declaration=True)
PY
run_lupdate
