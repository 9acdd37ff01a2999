#!/usr/bin/env bash
# Checks the #include lines of src/ against the layer order: a file may
# include headers of its own folder and of the layers below it, never of a
# layer above it or of a sibling on the same level. Prints every include
# against the order and exits with status 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Folder and level, lowest first; folders of one level are siblings.
levels=(
  "numeric:1" "model:2" "output:3" "report:4" "input:5" "core:6" "stats:7"
  "distance:8" "fstat:8" "convert:8" "hetrange:8" "linkage:8" "amova:8" "pca:8" "hwe:8" "diff:8" "ibd:9" "app:10"
)
declare -A level
for entry in "${levels[@]}"; do level[${entry%%:*}]=${entry##*:}; done

faults=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  target=$(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)/.*|\1|p' <<<"${rest#*:}")
  [[ -z $target ]] && continue
  from=${file#src/}
  from=${from%%/*}
  [[ $target == "$from" ]] && continue
  if [[ -z ${level[$from]:-} ]]; then
    echo "$file:$line: folder $from has no place in the layer order"
    faults=1
  elif [[ -z ${level[$target]:-} ]]; then
    echo "$file:$line: includes $target/, which has no place in the layer order"
    faults=1
  elif ((level[$target] >= level[$from])); then
    if ((level[$target] == level[$from])); then kind=sideways; else kind=upward; fi
    echo "$file:$line: $from includes $target ($kind)"
    faults=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src)

if ((faults)); then
  echo "Includes against the layer order: numeric < model < output < report < input < core < stats < distance | fstat | convert | hetrange | linkage | amova | pca | hwe | diff < ibd < app" >&2
  exit 1
fi
echo "Layer order of src/ kept."
