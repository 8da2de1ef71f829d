# A holdings file of COUNT records (1,000,000 when not given) whose symbols are all eight capital
# letters, every third one drawn from a pool of a third as many so that many are equal; the same
# file every time.
import random
import sys

random.seed(1)
n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
pool = [''.join(random.choice(letters) for _ in range(8)) for _ in range(max(1, n // 3))]
out = sys.stdout
out.write(f"{n}\n")
for i in range(n):
    if i % 3 == 0:
        s = pool[i % len(pool)]
    else:
        s = ''.join(random.choice(letters) for _ in range(8))
    out.write(f"{s} Company {i}# {i % 1000 + 1} {i % 997 + 0.25}\n")
