# A holdings file of 1,000,000 records whose symbols are all eight capital letters, every third one
# drawn from a pool of 333,333 so that many are equal; the same file every time.
import random
random.seed(1)
n = 1_000_000
print(n)
pool = [''.join(random.choice('ABCDEFGHIJKLMNOPQRSTUVWXYZ') for _ in range(8)) for _ in range(n // 3)]
for i in range(n):
    s = pool[i % len(pool)] if i % 3 == 0 else ''.join(random.choice('ABCDEFGHIJKLMNOPQRSTUVWXYZ') for _ in range(8))
    print(f"{s} Company {i}# {i % 1000 + 1} {i % 997 + 0.25}")
