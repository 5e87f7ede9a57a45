# bash completion for velmaris-cli, kept by hand: tests hold it to the option records (each name,
# and what each value completes to) and to `velmaris-cli --help`.

_velmaris_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

  case $prev in
    # A number: nothing to offer, and no file names either (which -o default would give).
    -j | --jobs | --shard | --search-seconds | --tolerance | --max-peak-db | --max-rms-db)
      compopt +o default
      COMPREPLY=()
      return 0
      ;;
    # A folder.
    --write-manifest)
      compopt -o dirnames
      COMPREPLY=($(compgen -d -- "$cur"))
      return 0
      ;;
    --layout)
      COMPREPLY=($(compgen -W "auto window chunks" -- "$cur"))
      return 0
      ;;
    --digest)
      COMPREPLY=($(compgen -W "sha256 sha512 xxh128 md5" -- "$cur"))
      return 0
      ;;
    --align)
      COMPREPLY=($(compgen -W "first-nonzero none search" -- "$cur"))
      return 0
      ;;
    --copy-ext)
      COMPREPLY=($(compgen -W "wav flac oga wv aif aiff aifc w64 caf" -- "$cur"))
      return 0
      ;;
  esac

  if [[ $cur == -* ]]; then
    local options='--help --version --json --jsonl --recursive --manifest --verify-manifest --shard --strict --quiet --runs --explain --jobs --layout --align --search-seconds --copy-ext --residual --tolerance --max-peak-db --max-rms-db --delta --plot --write-manifest --force --md5 --digest --metadata --metadata-strict -h -q -j -r'
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return 0
  fi
  # Anything else is a file or a folder: left to bash's own completion (-o default).
  COMPREPLY=()
}

complete -o default -F _velmaris_cli velmaris-cli
