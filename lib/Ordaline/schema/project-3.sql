-- Version 3: the texts looked for in base drawings (底图文字查找), in the
-- order they were added.
CREATE TABLE IF NOT EXISTS FindTable (iID INTEGER PRIMARY KEY, strVal TEXT);
