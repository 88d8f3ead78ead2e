// Puts the browser page together: one file, voci.html, holding the terminal's
// script and styles, the program's loader and its WebAssembly (as base64, in a
// script element the browser does not run), and the page's own scripts, in
// the order given, each in a script element where @PAGE_SCRIPTS@ stands. The
// Content-Security-Policy allows those scripts by their hashes, the program's
// compilation, and inline styles; nothing may be fetched or sent.
//
// The picture of main's table brings its styles and the table's shape and
// place (as JSON in a script element the browser does not run); its script is
// one of the page's.
//
//   node web_page.js OUT TEMPLATE XTERM_CSS XTERM_JS PROGRAM_JS PROGRAM_WASM TABELLA_CSS TABELLA_JSON PAGE_JS...
'use strict';
const crypto = require('crypto');
const fs = require('fs');

const [out, template, xtermCss, xtermJs, programJs, programWasm, tabellaCss, tabellaJson, ...pageJs] =
  process.argv.slice(2);
if (pageJs.length === 0) {
  console.error('usage: node web_page.js OUT TEMPLATE XTERM_CSS XTERM_JS PROGRAM_JS PROGRAM_WASM TABELLA_CSS TABELLA_JSON ' +
                'PAGE_JS...');
  process.exit(2);
}

function text(path) {
  // A source map comment would make developer tools fetch a file that is not there.
  const content = fs.readFileSync(path, 'utf8').replace(/^\/\/# sourceMappingURL=.*$/gm, '');
  // Inside a script or style element these would end it, or change how the
  // rest of it is parsed.
  for (const bad of ['</script', '</style', '<!--']) {
    if (content.toLowerCase().includes(bad)) {
      console.error(`${path} holds "${bad}", which cannot be inlined as it is`);
      process.exit(1);
    }
  }
  return content;
}

const scripts = {
  XTERM_JS: text(xtermJs),
  PROGRAM_JS: text(programJs),
};
const pageScripts = pageJs.map(text);
const hashes = Object.values(scripts).concat(pageScripts).map(
  (script) => `'sha256-${crypto.createHash('sha256').update(script, 'utf8').digest('base64')}'`
);
const csp = [
  "default-src 'none'",
  `script-src ${hashes.join(' ')} 'wasm-unsafe-eval'`,
  // The terminal sets its sizes and colours in style elements of its own.
  "style-src 'unsafe-inline'",
  "img-src 'none'",
  "connect-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');

const values = {
  CSP: csp,
  XTERM_CSS: text(xtermCss),
  TABELLA_CSS: text(tabellaCss),
  TABELLA_JSON: text(tabellaJson),
  WASM_BASE64: fs.readFileSync(programWasm).toString('base64'),
  ...scripts,
  PAGE_SCRIPTS: pageScripts.map((script) => `<script>${script}</script>`).join('\n'),
};
let page = fs.readFileSync(template, 'utf8');
// One pass, so that nothing inserted is read again as a placeholder.
page = page.replace(/@([A-Z0-9_]+)@/g, (whole, name) => {
  if (!(name in values)) {
    console.error(`${template}: unknown placeholder ${whole}`);
    process.exit(1);
  }
  return values[name];
});
fs.writeFileSync(out, page);
