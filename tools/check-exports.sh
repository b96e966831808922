#!/usr/bin/env bash
# Checks the export table of every 32-bit Windows host plug-in: the entry points each sequence offers and the classes
# whose methods and virtual table its host build exports.
set -euo pipefail
dir=$1
objdump=i686-w64-mingw32-objdump

entry_points() {
    local points="fSEQInit fSEQPrep fSEQCheck fSEQRun"
    case $1 in
        zeb|zeb_vask|zeb_parvo|zeb_kalo|ustrel|zeb_ost|zeb_lumo|zeb_nira) points+=" fSEQReceive" ;;
    esac
    case $1 in
        zeb|zeb_vask|zeb_parvo|zeb_kalo|ustrel) points+=" fSEQConvProt" ;;
    esac
    echo "$points"
}

exported_classes() {
    case $1 in
        zeb|zeb_kalo|zeb_parvo|zeb_vask|kad_urm) echo "SeqBuildBlockZEBKernel" ;;
        ustrel) echo "SBBZEBKernel SeqBuildBlockReadOut LocalSeqBuildBlockBinomialPulses LocalSeqBuildBlockPhaseStabScan" ;;
    esac
}

# Exported classes without virtual operations: their methods, and no virtual table.
exported_plain_classes() {
    case $1 in
        ustrel) echo "ZEB_Forbidden" ;;
    esac
}

shopt -s nullglob
dlls=("$dir"/*.dll)
[ ${#dlls[@]} -gt 0 ] || { echo "check-exports: no plug-ins in $dir" >&2; exit 1; }
failures=0
for dll in "${dlls[@]}"; do
    name=$(basename "$dll" .dll)
    sequence=${name%d}
    [ -e "$dir/$sequence.dll" ] || sequence=$name
    exports=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
    for symbol in $(entry_points "$sequence"); do
        grep -qw "$symbol" <<<"$exports" || { echo "$name.dll does not export $symbol"; failures=$((failures + 1)); }
    done
    for class in $(exported_classes "$sequence"); do
        # The virtual table (_ZTV) and at least one method (_ZN) of the class.
        grep -q "_ZTV[0-9]*$class\b" <<<"$exports" || { echo "$name.dll does not export the virtual table of $class"; failures=$((failures + 1)); }
        grep -q "_ZN[0-9]*$class" <<<"$exports" || { echo "$name.dll does not export the methods of $class"; failures=$((failures + 1)); }
    done
    for class in $(exported_plain_classes "$sequence"); do
        grep -q "_ZN[0-9]*$class" <<<"$exports" || { echo "$name.dll does not export the methods of $class"; failures=$((failures + 1)); }
    done
done
[ $failures -eq 0 ] || exit 1
echo "Export tables of ${#dlls[@]} host plug-ins checked"
