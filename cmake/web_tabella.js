// Learns, from voci.cpp compiled with debug information, what the page's
// picture of main's table needs, so that the exercise's sources carry nothing
// for the page and a table of another size needs no other edit:
//
//   - the table's shape: main's local voci is char[righe][larghezza];
//   - where voci lies in main's frame: DW_OP_fbreg +N from main's frame base,
//     a local that main's first instructions set to the stack pointer less
//     the frame's size (read from its code, in the same object);
//   - the linker names of carica and visualizza (their parameter's type, with
//     the row width in it, is part of the name), of the read of one word, and
//     of the clear screen, and the C library's tolower, which the link wraps (console/web/tabella.cpp).
//
//   node web_tabella.js VOCI_O OUT_DIR LLVM_DWARFDUMP LLVM_OBJDUMP LLVM_NM
//
// Writes OUT_DIR/tabella.json (for the page), OUT_DIR/tabella_forma.h (for
// tabella.cpp) and OUT_DIR/avvolte.rsp (the linker's --wrap options).
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const [object, outDir, dwarfdump, objdump, nm] = process.argv.slice(2);
if (!nm) {
  console.error('usage: node web_tabella.js VOCI_O OUT_DIR LLVM_DWARFDUMP LLVM_OBJDUMP LLVM_NM');
  process.exit(2);
}

function fail(message) {
  console.error(`${object}: ${message}`);
  process.exit(1);
}

function run(tool, args) {
  return execFileSync(tool, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
}

// The debug entries as a tree: each line "0x...: DW_TAG_x" opens one, indented
// by its depth; its attributes follow, one a line.
function entries(text) {
  const all = new Map();
  const stack = [];
  let current = null;
  for (const line of text.split('\n')) {
    const opening = /^(0x[0-9a-f]+):(\s+)(DW_TAG_\w+)/.exec(line);
    if (opening) {
      const depth = opening[2].length;
      while (stack.length && stack[stack.length - 1].depth >= depth) stack.pop();
      current = { offset: Number(opening[1]), depth, tag: opening[3], attributes: {}, children: [] };
      if (stack.length) stack[stack.length - 1].children.push(current);
      stack.push(current);
      all.set(current.offset, current);
      continue;
    }
    const attribute = /^\s+(DW_AT_\w+)\s+\((.*?)\)?$/.exec(line);
    if (attribute && current) current.attributes[attribute[1]] = attribute[2];
  }
  return all;
}

const infoText = run(dwarfdump, ['--debug-info', object]);
const info = entries(infoText);
const named = (tag, name) =>
  [...info.values()].filter((e) => e.tag === tag && e.attributes.DW_AT_name === `"${name}"`);

const mains = named('DW_TAG_subprogram', 'main').filter((e) => 'DW_AT_low_pc' in e.attributes);
if (mains.length !== 1) fail(`expected one definition of main in the debug information, found ${mains.length}`);
const main = mains[0];
const voci = main.children.find((e) => e.tag === 'DW_TAG_variable' && e.attributes.DW_AT_name === '"voci"');
if (!voci) fail('main has no local named voci in the debug information');

// Its type: an array of char with two dimensions.
const typeOffset = Number(/^(0x[0-9a-f]+)/.exec(voci.attributes.DW_AT_type || '')?.[1]);
const array = info.get(typeOffset);
if (!array || array.tag !== 'DW_TAG_array_type') fail(`main's voci is not an array (${voci.attributes.DW_AT_type})`);
if (!/"char"/.test(array.attributes.DW_AT_type || '')) fail(`main's voci is not an array of char (${voci.attributes.DW_AT_type})`);
const counts = array.children.filter((e) => e.tag === 'DW_TAG_subrange_type')
  .map((e) => Number(e.attributes.DW_AT_count));
if (counts.length !== 2 || !counts.every((n) => Number.isInteger(n) && n > 0))
  fail(`main's voci is not a table of rows (${voci.attributes.DW_AT_type})`);
const [righe, larghezza] = counts;

// Its place: an offset from main's frame base, which is one of main's locals.
const place = /^DW_OP_fbreg \+?(-?\d+)$/.exec(voci.attributes.DW_AT_location || '');
if (!place) fail(`main's voci is not at a fixed place in its frame (${voci.attributes.DW_AT_location})`);
const frameBase = /^DW_OP_WASM_location 0x0 (0x[0-9a-f]+)/.exec(main.attributes.DW_AT_frame_base || '');
if (!frameBase) fail(`main's frame base is not one of its locals (${main.attributes.DW_AT_frame_base})`);
const baseLocal = Number(frameBase[1]);

// The frame's size, from main's first instructions: the stack pointer, less
// the size, kept in the frame base's local and made the new stack pointer.
const code = run(objdump, ['-d', object]).split('\n');
const lowPc = Number(main.attributes.DW_AT_low_pc);
const functions = [];
code.forEach((line, i) => {
  const start = /^([0-9a-f]+) <(.+)>:$/.exec(line);
  if (start) functions.push({ address: parseInt(start[1], 16), name: start[2], line: i });
});
const instructions = (f) => {
  const out = [];
  for (let i = f.line + 1; i < code.length && !/^[0-9a-f]+ </.test(code[i]); ++i) {
    const instruction = /^\s+[0-9a-f]+:(?:\s[0-9a-f]{2})+\s*\t(.*)$/.exec(code[i]);
    if (instruction) out.push(instruction[1].trim().replace(/\s+/g, ' '));
  }
  return out;
};
const mainCode = functions.filter((f) => f.address <= lowPc).pop();
if (!mainCode) fail('main\'s code is not in the object');
const [get, constant, sub, keep] = instructions(mainCode);
const size = /^i32\.const (\d+)$/.exec(constant || '');
if (!/^global\.get \d+$/.test(get || '') || !size || sub !== 'i32.sub' ||
    !new RegExp(`^local\\.(tee|set) ${baseLocal}$`).test(keep || ''))
  fail(`main (${mainCode.name}) does not begin by making its frame: ${[get, constant, sub, keep].join('; ')}`);
const frame = Number(size[1]);
// Where the compiler put main's body in a function of its own, main is called
// from a main that takes argc and argv and makes no frame of its own.
if (mainCode.name !== 'main') {
  const outer = functions.find((f) => f.name === 'main');
  if (outer && instructions(outer).some((i) => /^global\.set/.test(i)))
    fail('the main that calls main\'s body moves the stack pointer');
}

// The names to wrap.
function linkageName(name) {
  const found = named('DW_TAG_subprogram', name).map((e) => /^"(.*)"/.exec(e.attributes.DW_AT_linkage_name || '')?.[1])
    .filter(Boolean);
  const names = [...new Set(found)];
  if (names.length !== 1) fail(`expected one linker name for ${name}, found ${names.length}`);
  return names[0];
}
const symbols = run(nm, [object]).split('\n');
function undefinedSymbol(pattern, what) {
  const found = symbols.map((line) => /^\s*U (\S+)$/.exec(line)?.[1]).filter((s) => s && pattern.test(s));
  if (found.length !== 1) fail(`expected one call of ${what} to another file, found ${found.length}`);
  return found[0];
}
const carica = linkageName('carica');
const visualizza = linkageName('visualizza');
// The read of one word into a row given as a pointer and a size: the call
// that carica's read of row i ends in.
const leggiParola = undefinedSymbol(/^_Z\d+leggi_parolaR.*Pcm/, 'leggi_parola(istream&, char*, size_t, ...)');
const pulisciSchermo = undefinedSymbol(/^_Z\d+pulisci_schermov$/, 'pulisci_schermo()');
const leggiNumero = undefinedSymbol(/^_Z\d+leggi_numeroR/, 'leggi_numero(istream&, int&)');
const attendiTasto = undefinedSymbol(/^_Z\d+attendi_tastov$/, 'attendi_tasto()');
// The answer as read and as main keeps it: the argument and the result of
// tolower, a call to the C library (a C name, not inlined at -Os).
const tolower = undefinedSymbol(/^tolower$/, 'tolower(int)');
// Where every byte the program writes goes (console/sistema.h); called from
// another file than voci.cpp.
const scriviUscita = '_Z13scrivi_uscitaPKcm';

// The statements the program waits in, by the calls that make them, from the
// call sites main and carica list and the line table: the line of a call is
// the line of the last row before the address it returns to.
const callSites = (f) => f.children.filter((e) => e.tag === 'DW_TAG_GNU_call_site' || e.tag === 'DW_TAG_call_site')
  .map((e) => ({ to: /"(.*)"\)?$/.exec(e.attributes.DW_AT_abstract_origin || e.attributes.DW_AT_call_origin || '')?.[1],
                 pc: Number(e.attributes.DW_AT_low_pc || e.attributes.DW_AT_call_return_pc) }));
const lineRows = run(dwarfdump, ['--debug-line', object]).split('\n')
  .map((l) => /^0x([0-9a-f]+)\s+(\d+)\s+\d+\s+(\d+)/.exec(l)).filter(Boolean)
  .map((m) => ({ address: parseInt(m[1], 16), line: Number(m[2]), file: Number(m[3]) }));
function lineOf(returnPc) {
  let found = null;
  for (const row of lineRows) if (row.address < returnPc && row.line > 0 && row.file === 1 &&
                                  (!found || row.address >= found.address)) found = row;
  if (!found) fail(`no source line for the call returning to ${returnPc}`);
  return found.line;
}
function callLines(f, pattern, what) {
  const lines = callSites(f).filter((c) => c.to && pattern.test(c.to)).map((c) => lineOf(c.pc));
  if (lines.length === 0) fail(`no call of ${what} in ${f.attributes.DW_AT_name}`);
  return lines;
}
const caricaEntry = named('DW_TAG_subprogram', 'carica').find((e) => 'DW_AT_low_pc' in e.attributes);
if (!caricaEntry) fail('carica is not defined in the object');
const pauses = callLines(main, /^_Z\d+attendi_tastov$/, 'attendi_tasto');
const linee = {
  conteggio: callLines(main, /^_Z\d+leggi_numero/, 'leggi_numero')[0],
  parola: callLines(caricaEntry, /leggi_parola/, 'leggi_parola')[0],
  pausa: pauses[0],
  risposta: callLines(main, /^_ZNSt3__\d*rsIcNS_11char_traitsIcEEEERNS_13basic_istreamIT_T0_EES7_RS4_$/,
                      'the read of a char')[0],
  chiusura: pauses[pauses.length - 1],
};
// carica's parameter as its declaration made it, and the size of a pointer here.
const parametro = caricaEntry.children.find((e) => e.tag === 'DW_TAG_formal_parameter' &&
                                            e.attributes.DW_AT_name === '"voci"');
const tipoParametro = /^0x[0-9a-f]+ "(.*)"$/.exec(parametro?.attributes.DW_AT_type || '')?.[1];
if (!tipoParametro || !/\(\*\)/.test(tipoParametro)) fail(`carica's voci is not a pointer (${parametro?.attributes.DW_AT_type})`);
const puntatore = Number.parseInt(/addr_size = 0x([0-9a-f]+)/.exec(infoText)?.[1] || '', 16);
if (!(puntatore > 0)) fail('the debug information gives no address size');
const sorgente = fs.readFileSync(/^"(.*)"$/.exec([...info.values()][0].attributes.DW_AT_name || '')?.[1] || '', 'utf8');

fs.mkdirSync(outDir, { recursive: true });
const write = (name, text) => {
  const file = path.join(outDir, name);
  // Unchanged files keep their time, so that what depends on them is not made again.
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== text) fs.writeFileSync(file, text);
};
// What the program notes of its last calls (console/web/tabella.cpp), as
// 32-bit words in this order, then four for each row: laid out here, for both
// sides, and checked there at compile time.
const ultimo = ['voci', 'numero', 'chi', 'finito', 'riga', 'dimensione', 'letta', 'numero_carica', 'carica_finita',
                'schermi', 'giro', 'in_giro', 'attesa', 'numero_letto', 'numero_indirizzo', 'risposta_indirizzo',
                'passi', 'tolower_chiamate', 'tolower_argomento', 'tolower_risultato'];
const perRiga = ['giro', 'scritti', 'nul', 'parola'];
write('tabella.json', JSON.stringify({
  righe, larghezza, main: { cornice: frame, voci: Number(place[1]) }, linee, parametro: tipoParametro, puntatore,
  ultimo, perRiga, sorgente,
}));
write('tabella_forma.h', [
  '// Made by cmake/web_tabella.js from voci.cpp\'s debug information.',
  '#pragma once',
  `#define VOCI_RIGHE ${righe}`,
  `#define VOCI_LARGHEZZA ${larghezza}`,
  `#define VOCI_CARICA "${carica}"`,
  `#define VOCI_VISUALIZZA "${visualizza}"`,
  `#define VOCI_LEGGI_PAROLA "${leggiParola}"`,
  `#define VOCI_LEGGI_NUMERO "${leggiNumero}"`,
  `#define VOCI_ATTENDI_TASTO "${attendiTasto}"`,
  `#define VOCI_TOLOWER "${tolower}"`,
  `#define VOCI_PULISCI_SCHERMO "${pulisciSchermo}"`,
  `#define VOCI_SCRIVI_USCITA "${scriviUscita}"`,
  '// The layout the page reads: each field at its place, 4 bytes each.',
  '#define VOCI_ULTIMO_CONTROLLA(T, R) \\',
  ...ultimo.map((c, i) => `  static_assert(offsetof(T, ${c}) == ${4 * i} && sizeof(T::${c}) == 4, "${c}"); \\`),
  ...perRiga.map((c, i) => `  static_assert(offsetof(R, ${c}) == ${4 * i} && sizeof(R::${c}) == 4, "righe.${c}"); \\`),
  `  static_assert(sizeof(R) == ${4 * perRiga.length}, "R"); \\`,
  `  static_assert(offsetof(T, righe) == ${4 * ultimo.length} && sizeof(T) == ${4 * (ultimo.length + perRiga.length * righe)}, "T")`,
  '',
].join('\n'));
write('avvolte.rsp', [carica, visualizza, leggiParola, leggiNumero, attendiTasto, tolower, pulisciSchermo, scriviUscita]
  .map((s) => `--wrap=${s}`).join('\n') + '\n');
