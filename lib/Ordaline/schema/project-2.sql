-- Version 2: confirmed quantities (确认量) of the summary tables, one text
-- per summary key. iMode is the summary mode (1 to 6); the group columns a
-- mode does not use hold ''. strKey is the row's strDinge in the quantity
-- summary and the bill key text in the bill summary.
CREATE TABLE IF NOT EXISTS Querenliang (
  iID INTEGER PRIMARY KEY,
  iMode INTEGER NOT NULL,
  strFenbu TEXT NOT NULL DEFAULT '',
  strBuwei TEXT NOT NULL DEFAULT '',
  strXitong TEXT NOT NULL DEFAULT '',
  strMing TEXT NOT NULL DEFAULT '',
  strGuige TEXT NOT NULL DEFAULT '',
  strKey TEXT NOT NULL DEFAULT '',
  strVal TEXT NOT NULL DEFAULT '',
  UNIQUE (iMode, strFenbu, strBuwei, strXitong, strMing, strGuige, strKey)
);
