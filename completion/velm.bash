# bash completion for velm: its options, the formats of --format, the drive
# words and files. Installed where bash-completion looks for it
# (share/bash-completion/completions/velm); without bash-completion, load it
# with: source velm.bash

# The command words up to the cursor as velm reads them, joined again where
# bash broke them at ':' or '=' (COMP_WORDBREAKS): _velm_words, and the
# index of the word at the cursor in _velm_cword.
_velm_join_words() {
  local i word rest stripped skipped pos=0
  _velm_words=()
  _velm_cword=0
  for ((i = 0; i <= COMP_CWORD && i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    rest=${COMP_LINE:pos}
    stripped=${rest#"${rest%%[![:space:]]*}"}
    skipped=$((${#rest} - ${#stripped}))
    pos=$((pos + skipped + ${#word}))
    if ((i == 0 || skipped > 0)) ||
      [[ $word != [:=]* && ${_velm_words[${#_velm_words[@]} - 1]} != *[:=] ]]; then
      _velm_words+=("$word")
    else
      _velm_words[${#_velm_words[@]} - 1]+=$word
    fi
  done
  _velm_cword=$((${#_velm_words[@]} - 1))
}

# Adds the files and directories that begin with $2 to COMPREPLY, each
# behind the prefix $1, quoted for the shell; a directory ends in '/'.
_velm_add_files() {
  local prefix=$1 path=$2 name
  path=${path#[\"\']}
  while IFS= read -r name; do
    [[ -d $name && $name != */ ]] && name+=/
    COMPREPLY+=("$prefix$(printf '%q' "$name")")
  done < <(compgen -f -- "$path")
}

# The same for directories only: where --restore reads the disks back into.
_velm_add_directories() {
  local prefix=$1 path=$2 name
  path=${path#[\"\']}
  while IFS= read -r name; do
    COMPREPLY+=("$prefix$(printf '%q' "${name%/}")/")
  done < <(compgen -d -- "$path")
}

_velm() {
  local cur prev word i options_ended=0
  local -a _velm_words
  local _velm_cword
  _velm_join_words
  cur=${_velm_words[_velm_cword]}
  prev=
  ((_velm_cword > 0)) && prev=${_velm_words[_velm_cword - 1]}
  COMPREPLY=()
  for ((i = 1; i < _velm_cword; i++)); do
    [[ ${_velm_words[i]} == -- ]] && options_ended=1
  done

  local formats='160 180 320 360 720 1200 1440 2880'
  if ((!options_ended)) && [[ $prev == --format ]]; then
    COMPREPLY=($(compgen -W "$formats" -- "$cur"))
  elif ((!options_ended)) && [[ $prev == --files-from || $prev == --lists ]]; then
    _velm_add_files "" "$cur"
  elif ((!options_ended)) && [[ $prev == --restore ]]; then
    _velm_add_directories "" "$cur"
  elif ((!options_ended)) && [[ $prev == --label ]]; then
    :  # any text
  elif ((!options_ended)) && [[ $cur == --format=* ]]; then
    for word in $formats; do
      [[ --format=$word == "$cur"* ]] && COMPREPLY+=("--format=$word")
    done
  elif ((!options_ended)) && [[ $cur == --files-from=* || $cur == --lists=* ]]; then
    _velm_add_files "${cur%%=*}=" "${cur#*=}"
  elif ((!options_ended)) && [[ $cur == --restore=* ]]; then
    _velm_add_directories "--restore=" "${cur#*=}"
  elif [[ $cur == -log:* ]]; then
    _velm_add_files "-log:" "${cur#-log:}"
  elif ((!options_ended)) && [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-h --help --version -n --dry-run -q --quiet -r --recursive
      --split --together --null --verify --continue --format= --label= --files-from= --lists=
      --restore= -log: --' -- "$cur"))
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *[=:] ]] && compopt -o nospace 2>/dev/null
  else
    local drives='a: b:'
    [[ $cur == [AB]* ]] && drives='A: B:'
    COMPREPLY=($(compgen -W "$drives" -- "$cur"))
    _velm_add_files "" "$cur"
  fi

  # A directory takes more: no blank after it.
  [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null

  # bash puts a reply in the place of what follows the last ':' or '=' of
  # the word (when COMP_WORDBREAKS holds them): the reply without what
  # stands before.
  local breaks=${COMP_WORDBREAKS//[^:=]/}
  if [[ -n $breaks && $cur == *[$breaks]* ]]; then
    local before=${cur%"${cur##*[$breaks]}"}
    for i in "${!COMPREPLY[@]}"; do
      COMPREPLY[i]=${COMPREPLY[i]#"$before"}
    done
  fi
}

complete -F _velm velm
