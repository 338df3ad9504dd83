-- The template database delivered as data/mb.mdb in the run directory. The program reads and
-- writes rows of this table only; it never creates the file or the table.
--
-- Every column holds at most 255 characters, counted as SQLite's length() counts text: one per
-- Unicode code point, so a Chinese character, a Latin letter and an emoji each count one. A longer
-- text makes the whole insert or update fail, and the row keeps its earlier state.
-- Names are compared with the default BINARY collation: byte for byte, upper and lower case apart.
CREATE TABLE "证书模板" (
    "模板名称" TEXT CHECK (length("模板名称") <= 255),
    "抬头称谓" TEXT CHECK (length("抬头称谓") <= 255),
    "落款署名" TEXT CHECK (length("落款署名") <= 255),
    "主体1" TEXT CHECK (length("主体1") <= 255),
    "主体2" TEXT CHECK (length("主体2") <= 255),
    "主体3" TEXT CHECK (length("主体3") <= 255),
    "主体4" TEXT CHECK (length("主体4") <= 255),
    "主体5" TEXT CHECK (length("主体5") <= 255)
);
