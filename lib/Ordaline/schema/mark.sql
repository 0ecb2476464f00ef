-- The mark database of a project folder: the check copy of the review password.
CREATE TABLE IF NOT EXISTS Biaozhi (
  iID INTEGER PRIMARY KEY,
  strFlag TEXT NOT NULL DEFAULT ''
);
