"""The tables of the judge database, in the column order the judging
program relies on, for the benchmark data generator (bench/makedata.py).
Everything else creates its database with `judgectl init`."""

SCHEMA = [
    "create table users (id integer primary key autoincrement, user text unique, pass text, ip text)",
    "create table problem (id integer primary key, title text, \"desc\" text, input text, output text,"
    " sampleinput text, sampleoutput text, tips text, memorylimit integer, timelimit integer,"
    " accepted integer default 0, submitted integer default 0, data blob)",
    "create table solution (id integer primary key autoincrement, code text, uid text, pid integer,"
    " lang integer, result integer default 0, ip text,"
    " submitime text default (datetime('now','localtime')), score integer default 0,"
    " time integer default 0, memory integer default 0)",
    "create table match (orderid text)",
]
