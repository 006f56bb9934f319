#!/usr/bin/env bash
# Checks that the installed bash completions complete every long option of
# each program, as a user's "PROGRAM --<Tab>" would.
# Usage: bash_completion_test.sh COMPLETIONS_DIR VIEWER RENDER SAMPLE PACK
set -u
completions=$1
declare -A path=([mirelo]=$2 [mirelo-render]=$3 [mirelo-sample]=$4 [mirelo-pack]=$5)
declare -A options=(
  [mirelo]="--grid= --mosaic= --lenslet= --views= --layout= --dataset= --axes= --flip-x --flip-y --transpose
            --serpentine --disparity=
            --no-shear --crop= --size= --scale= --help --version"
  [mirelo-render]="--output --size --passes --seed --threads --dof-size --focus --focus-disparity --translate-x
                   --translate-y --interpolation --depth-of-field --focal-stack --focus-range --epi
                   --animate --frames --fps --orbit-radius --disparity-map --confidence
                   --colormap --point-cloud --all-in-focus --help --version"
  [mirelo-sample]="--cameras --size --help --version"
  [mirelo-pack]="--output --layout --grid --mosaic --lenslet --views --dataset --axes --flip-x --flip-y --transpose --serpentine
                 --disparity --no-shear --crop --threads --size --unpack --help --version"
)
. /usr/share/bash-completion/bash_completion || { echo "no bash-completion"; exit 1; }
failed=0
for program in "${!options[@]}"; do
  # The program is found by its name, as the user types it.
  bin=$(mktemp -d)
  ln -s "$(realpath "${path[$program]}")" "$bin/$program"
  PATH="$bin:$PATH"
  . "$completions/$program"
  COMP_WORDS=("$program" "--")
  COMP_CWORD=1
  COMP_LINE="$program --"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  registration=$(complete -p "$program")
  function=$(sed -n 's/.*-F \([^ ]*\).*/\1/p' <<<"$registration")
  "$function" "$program" "--" "$program"
  offered=" ${COMPREPLY[*]} "
  [ -n "${VERBOSE:-}" ] && echo "$program:$offered"
  for option in ${options[$program]}; do
    if [[ $offered != *" $option "* ]]; then
      echo "$program --<Tab> does not offer $option; it offers:$offered"
      failed=1
    fi
  done
  PATH=${PATH#"$bin:"}
  rm -r "$bin"
done
[ $failed -eq 0 ] && echo "every long option completes"
exit $failed
