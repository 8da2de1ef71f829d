# What the benchmark scripts share, for them to source: their inputs, the lines a run types, a
# column's median and a command's wall time.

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

# The median of a column of figures on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The wall time of one run of a shell command, in seconds (bash 5's EPOCHREALTIME, and bc).
seconds() {
  local start=$EPOCHREALTIME
  sh -c "$1"
  echo "$EPOCHREALTIME - $start" | bc -l
}
