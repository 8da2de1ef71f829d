# A holdings file of COUNT records (1,000,000 when not given) whose symbols tie in large groups:
# KIND "equal" gives every record the symbol EQ, "alternating" gives them B and A in turn, so that
# each B moves past every A before it. The same file every time.
#
#   python3 bench/tied_symbols.py KIND [COUNT]
import sys

kind = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
if kind not in ('equal', 'alternating'):
    sys.exit('KIND is equal or alternating')
out = sys.stdout
out.write(f"{n}\n")
for i in range(n):
    symbol = 'EQ' if kind == 'equal' else ('B' if i % 2 == 0 else 'A')
    out.write(f"{symbol} Company {i % 1000}# {i % 1000 + 1} {i % 997 + 0.25}\n")
