-- Fills a zenthopulas-scores PostgreSQL database (its schema made by the
-- server) with verified runs, to see how the table's queries are planned and
-- how long they take at scale:
--
--   psql -v runs=1000000 -f tools/scores_fill.sql postgresql:///scores
--
-- Most runs go to the default board, the rest over the other bunkers and
-- styles; the boards' summary is counted as the server keeps it.
INSERT INTO runs (initials, state, submitted_ms, finished_ms, score, wave, board, presents, recording_key, game_key)
SELECT chr((65 + g % 26)::int) || chr((65 + g / 26 % 26)::int) || chr((65 + g / 676 % 26)::int), 'verified',
       1765000000000 + g * 1000, 1765000000000 + g * 1000 + 500, (g * 7919) % 100000, 1 + g % 9,
       CASE WHEN g % 10 < 7 THEN 'bunkers-4'
            ELSE 'bunkers-' || (g % 5) || CASE WHEN g % 3 = 0 THEN '' ELSE '-style-' || (1 + g % 3) END END,
       600 + g % 20000, 'fill-recording-' || g, 'fill-game-' || g
FROM generate_series(1::bigint, :runs) AS g;
INSERT INTO boards (board, runs)
SELECT board, COUNT(*) FROM runs WHERE state = 'verified' AND recording_key LIKE 'fill-recording-%' GROUP BY board
ON CONFLICT (board) DO UPDATE SET runs = boards.runs + EXCLUDED.runs;
ANALYZE runs;
ANALYZE boards;
