// Counts the model-space entities of each DWG drawing given, by DXF name,
// as LibreDWG's object map holds them (not through DXF): the reference the
// reading tests compare with. An INSERT's attributes are counted as ATTRIB.
//   node --liftoff-only tests/data/dwg/count_entities.mjs tests/data/dwg/*.dwg
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const wasm = path.join(here, '..', '..', '..', 'tools', 'dwg2dxf', 'node_modules', '@mlightcad', 'libredwg-web', 'wasm', 'libredwg-web.js');
const { default: createModule } = await import(pathToFileURL(wasm).href);
const reader = await createModule({ print: () => {}, printErr: () => {} });
for (const file of process.argv.slice(2)) {
  reader.FS.writeFile('/in.dwg', fs.readFileSync(file));
  const { data } = reader.dwg_read_file('/in.dwg');
  const counts = {};
  const count = (name) => { counts[name] = (counts[name] ?? 0) + 1; };
  const model = reader.dwg_model_space_object(data);
  for (let obj = reader.get_first_owned_entity(model); obj; obj = reader.get_next_owned_entity(model, obj)) {
    const name = reader.dwg_object_get_dxfname(obj);
    count(name);
    if (name !== 'INSERT') continue;
    for (let sub = reader.get_first_owned_subentity(obj); sub; sub = reader.get_next_owned_subentity(obj, sub))
      if (reader.dwg_object_get_dxfname(sub) === 'ATTRIB') count('ATTRIB');
  }
  console.log(path.basename(file), JSON.stringify(counts));
  reader.dwg_free(data);
}
process.exit(0);
