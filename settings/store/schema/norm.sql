-- The norm database "定额库.vt" of the program folder: volumes (Ce),
-- chapters (Zhang, whose numbers begin with their volume's number; strB and
-- strE bound the numbers of their items) and items (Mingxi). The build writes
-- it empty: norm data is the user's to bring.

CREATE TABLE Ce (strNum TEXT DEFAULT '', strName TEXT DEFAULT '');
CREATE TABLE Zhang (strNum TEXT DEFAULT '', strName TEXT DEFAULT '', strB TEXT DEFAULT '', strE TEXT DEFAULT '');
CREATE TABLE Mingxi (strNum TEXT DEFAULT '', strName TEXT DEFAULT '', strDanwei TEXT DEFAULT '',
                     strTezheng TEXT DEFAULT '', strNeirong TEXT DEFAULT '');
-- Every chapter reads its items by a range of numbers.
CREATE INDEX Mingxi_strNum ON Mingxi (strNum);
