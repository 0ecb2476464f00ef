// Counts the model-space entities of each DWG drawing given, by DXF name,
// as LibreDWG's object map holds them (not through DXF): the reference the
// reading tests compare with. An INSERT's attributes are counted as ATTRIB.
// With --blocks, each block an INSERT draws (nested ones too, each once)
// follows on a line of its own: its name, the entities its chain reaches
// by kind, and the count it declares (2004 on; "-" before, where a block
// names only its first and last entity). With --layers, the layers that
// are switched off and those frozen follow, as LibreDWG's LAYER objects say.
//   node --liftoff-only tests/data/dwg/count_entities.mjs [--blocks] [--layers] tests/data/dwg/*.dwg
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const wasm = path.join(here, '..', '..', '..', 'tools', 'dwg2dxf', 'node_modules', '@mlightcad', 'libredwg-web', 'wasm', 'libredwg-web.js');
const { default: createModule } = await import(pathToFileURL(wasm).href);
const reader = await createModule({ print: () => {}, printErr: () => {} });
const args = process.argv.slice(2);
const blocks = args.includes('--blocks');
const layers = args.includes('--layers');
const kInsert = 7;
const kMinsert = 8;
const kLayer = 51;

// The names of the layers whose field `off`, resp. `frozen`, is set.
function layerStates(data) {
  const states = { off: [], frozen: [] };
  for (let i = 0, n = reader.dwg_get_num_objects(data); i < n; ++i) {
    const obj = reader.dwg_get_object(data, i);
    if (!obj || reader.dwg_object_get_type(obj) !== kLayer) continue;
    const layer = reader.dwg_object_to_object_tio(obj);
    const name = reader.dwg_dynapi_entity_value(layer, 'name').data;
    for (const state of ['off', 'frozen'])
      if (reader.dwg_dynapi_entity_value(layer, state).data) states[state].push(name);
  }
  return states;
}

// The entities of a block by kind, and the blocks its INSERTs draw.
function countOwned(block) {
  const counts = {};
  const drawn = [];
  const count = (name) => { counts[name] = (counts[name] ?? 0) + 1; };
  for (let obj = reader.get_first_owned_entity(block); obj; obj = reader.get_next_owned_entity(block, obj)) {
    const name = reader.dwg_object_get_dxfname(obj);
    count(name);
    const type = reader.dwg_object_get_type(obj);
    if (type !== kInsert && type !== kMinsert) continue;
    for (let sub = reader.get_first_owned_subentity(obj); sub; sub = reader.get_next_owned_subentity(obj, sub))
      if (reader.dwg_object_get_dxfname(sub) === 'ATTRIB') count('ATTRIB');
    const ref = reader.dwg_dynapi_entity_value(reader.dwg_object_to_entity_tio(obj), 'block_header');
    if (ref.success && ref.data) drawn.push(reader.dwg_ref_get_object(ref.data));
  }
  return { counts, drawn };
}

for (const file of args.filter((arg) => !arg.startsWith('--'))) {
  reader.FS.writeFile('/in.dwg', fs.readFileSync(file));
  const { data } = reader.dwg_read_file('/in.dwg');
  const model = countOwned(reader.dwg_model_space_object(data));
  console.log(path.basename(file), JSON.stringify(model.counts));
  if (layers) {
    const { off, frozen } = layerStates(data);
    console.log(`  layers off ${JSON.stringify(off)} frozen ${JSON.stringify(frozen)}`);
  }
  if (blocks) {
    const paper = reader.dwg_paper_space_object(data);
    const pending = [...model.drawn, ...(paper ? countOwned(paper).drawn : [])];
    const seen = new Set();
    while (pending.length) {
      const block = pending.shift();
      if (!block || seen.has(block)) continue;
      seen.add(block);
      const header = reader.dwg_object_to_object_tio(block);
      const name = reader.dwg_dynapi_entity_value(header, 'name').data;
      const owned = reader.dwg_dynapi_entity_value(header, 'num_owned');
      const { counts, drawn } = countOwned(block);
      const read = Object.values(counts).reduce((sum, n) => sum + n, 0);
      const declared = owned.success && owned.data > 0 ? owned.data : '-';
      console.log(`  block ${name}: ${read} of ${declared} ${JSON.stringify(counts)}`);
      pending.push(...drawn);
    }
  }
  reader.dwg_free(data);
}
process.exit(0);
