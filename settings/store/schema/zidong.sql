-- The assignment templates "ZiDongDuiying.zd" of the program folder: the
-- template categories (Data_Leibie) and their rules (Data_Duiying), every
-- column a text. Both tables keep their rows in insertion order (rowid),
-- which is the order the editor saved them in. The build writes it empty.

CREATE TABLE Data_Leibie (strLeibie TEXT NOT NULL DEFAULT '');
CREATE TABLE Data_Duiying (strLeibie TEXT NOT NULL DEFAULT '', strData TEXT NOT NULL DEFAULT '',
                           strQingdanNum TEXT NOT NULL DEFAULT '', strQingdanName TEXT NOT NULL DEFAULT '',
                           strDataDinge TEXT NOT NULL DEFAULT '', strTiaojian TEXT NOT NULL DEFAULT '',
                           strVal TEXT NOT NULL DEFAULT '', strFenwei TEXT NOT NULL DEFAULT '');
-- A run reads the rules category by category.
CREATE INDEX Data_Duiying_strLeibie ON Data_Duiying (strLeibie);
