# The benchmarks' inputs, for bench/fast_paths.sh and bench/commit_pairs.sh to source.

# Writes input NAME of COUNT holdings to FILE: generated holdings from the generator program
# GENERATOR, or the others from the scripts in the folder BENCH (bench/ of the tree measured).
makeInput() {
  local name=$1 count=$2 file=$3 generator=$4 bench=$5
  case $name in
    generated) "$generator" "$count" 1 > "$file" ;;
    eight_byte) python3 "$bench/eight_byte_symbols.py" "$count" > "$file" ;;
    listing_like) python3 "$bench/listing_like.py" "$count" > "$file" ;;
    equal | alternating) python3 "$bench/tied_symbols.py" "$name" "$count" > "$file" ;;
    *) echo "no input named $name" >&2; exit 2 ;;
  esac
}

# Writes to TYPED what a run on FILE types: the file's name and its first symbol.
typedFor() {
  printf '%s\n%s\n' "$1" "$(sed -n 2p "$1" | cut -d' ' -f1)" > "$2"
}
