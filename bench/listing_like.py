# A holdings file of COUNT records shaped like a real listing: 3,000 distinct symbols of one to
# five capital letters, some far more common than others, so that most records share their
# symbol with many; long company names; share counts and prices with two decimals. The same file
# every time.
import random
import sys

random.seed(2)
n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
symbols = set()
while len(symbols) < 3000:
    symbols.add(''.join(random.choice(letters) for _ in range(random.randint(1, 5))))
symbols = sorted(symbols)
random.shuffle(symbols)
words = ['Holdings', 'International', 'Corporation', 'Technologies', 'Financial', 'Group',
         'Industries', 'Pharmaceuticals', 'Resources', 'Communications', 'Energy', 'Systems']
names = {s: ' '.join(random.choice(words) for _ in range(random.randint(3, 6))) + ' ' + s
         for s in symbols}
weights = [1.0 / (k + 1) for k in range(len(symbols))]
picks = random.choices(symbols, weights=weights, k=n)
out = sys.stdout
out.write(f"{n}\n")
for i, s in enumerate(picks):
    out.write(f"{s} {names[s]}# {random.randint(1, 100000)} {random.randint(1, 100000) / 100:.2f}\n")
