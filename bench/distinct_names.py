# A holdings file of COUNT records (1,000,000 when not given) in which every company name differs
# from every other, so that none can share a copy: symbols of one to five capital letters, names
# "Company N Holdings" with N the record's number; the same file every time.
import random
import sys

random.seed(5)
n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
out = sys.stdout
out.write(f"{n}\n")
for i in range(n):
    s = ''.join(random.choice(letters) for _ in range(random.randint(1, 5)))
    out.write(f"{s} Company {i:07d} Holdings# {random.randint(1, 20000)} "
              f"{random.randint(1, 99999) / 100:.2f}\n")
