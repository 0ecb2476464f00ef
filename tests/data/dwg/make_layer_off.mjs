// Makes layer_off_2000.dwg from example_2000.dwg: the layer "Tavolo 2"
// switched off, nothing else changed. LibreDWG writes no DWG, so the bit is
// set in a copy: each bit of the layer's object (its address and size are
// the second and first words of LibreDWG's object struct) is flipped in
// turn and the copy read back, until one flip turns the layer's `off` on
// with every other field of every layer as it was (in an AutoCAD 2000
// drawing that is bit 2 of the layer's flags). The object's CRC (CRC-16,
// seed 0xC0C1, over its size and data) is then written anew, so LibreDWG
// reads the copy with the same error bits as example_2000.dwg itself.
//   node --liftoff-only tests/data/dwg/make_layer_off.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const wasm = path.join(here, '..', '..', '..', 'tools', 'dwg2dxf', 'node_modules', '@mlightcad', 'libredwg-web', 'wasm', 'libredwg-web.js');
const { default: createModule } = await import(pathToFileURL(wasm).href);
const reader = await createModule({ print: () => {}, printErr: () => {} });
const kLayer = 51;
const target = 'Tavolo 2';

// The drawing's error bits and its layers by name: their fields and where
// their object lies in the file.
function layers(bytes) {
  reader.FS.writeFile('/in.dwg', bytes);
  const { error, data } = reader.dwg_read_file('/in.dwg');
  const found = {};
  for (let i = 0, n = data ? reader.dwg_get_num_objects(data) : 0; i < n; ++i) {
    const obj = reader.dwg_get_object(data, i);
    if (!obj || reader.dwg_object_get_type(obj) !== kLayer) continue;
    const layer = reader.dwg_object_to_object_tio(obj);
    const field = (name) => JSON.stringify(reader.dwg_dynapi_entity_value(layer, name).data);
    const [size, address] = reader.dwg_ptr_to_uint32_t_array(obj, 2);
    const fields = Object.fromEntries(['flag', 'off', 'frozen', 'frozen_in_new', 'locked', 'color']
      .map((name) => [name, field(name)]));
    found[JSON.parse(field('name'))] = { fields, size, address };
  }
  if (data) reader.dwg_free(data);
  return { error, found };
}

function crc16(bytes) {
  let crc = 0xc0c1;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  }
  return crc;
}

const original = fs.readFileSync(path.join(here, 'example_2000.dwg'));
const before = layers(original);
const { size, address } = before.found[target];
// The CRC covers the object's size (a modular short of one or two bytes
// before its data) and its data; it follows the data.
const sizeBytes = [1, 2].find((k) => crc16(original.subarray(address - k, address + size)) === original.readUInt16LE(address + size));
if (!sizeBytes) throw new Error('the layer object CRC does not match');

const wanted = (name, fields) => {
  const was = before.found[name].fields;
  return name === target
    ? Object.keys(was).every((key) => key === 'off' ? fields.off === '1' : key === 'flag' || fields[key] === was[key])
    : JSON.stringify(fields) === JSON.stringify(was);
};
let copy = null;
for (let bit = address * 8; bit < (address + size) * 8 && !copy; ++bit) {
  const bytes = Buffer.from(original);
  bytes[bit >> 3] ^= 0x80 >> (bit & 7);
  bytes.writeUInt16LE(crc16(bytes.subarray(address - sizeBytes, address + size)), address + size);
  const after = layers(bytes);
  const names = Object.keys(before.found);
  if (after.error === before.error && Object.keys(after.found).length === names.length &&
      names.every((name) => after.found[name] && wanted(name, after.found[name].fields)))
    copy = bytes;
}
if (!copy) throw new Error(`no single bit switches ${target} off`);
fs.writeFileSync(path.join(here, 'layer_off_2000.dwg'), copy);
process.exit(0);
