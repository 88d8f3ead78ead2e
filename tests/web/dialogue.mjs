// What the page's input, accessibility and phone tests share: the program's
// screens (screens.mjs, exported again here), emulated devices, and the ways an engine edits the answer field that a test's keys
// alone do not reach (an on-screen keyboard's input events, composition,
// autocorrect), done through the browser's own input paths where it has
// them, and otherwise as an engine dispatches them.

import { waitForScreen } from './browser.mjs';

export * from './screens.mjs';
import { exactly } from './screens.mjs';

export function expectScreen(page, text, what) {
  return waitForScreen(page, exactly(text), what);
}

export async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

export async function chord(page, modifiers, key, commands) {
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key, commands ? { commands } : {});
  for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
}

// Phones and a tablet, upright, as their browsers report themselves.
export const devices = {
  phone360: { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  phone390: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

// An on-screen keyboard's key: no key of its own (229, "Unidentified"), and
// the browser's editing command it stands for, which makes the input events.
export async function softKey(session, command) {
  const key = { key: 'Unidentified', code: '', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 };
  await session.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key, commands: [command] });
  await session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
}

// Letters an on-screen keyboard commits: the browser's own insertText, with
// no key event.
export async function softType(session, text) {
  await session.send('Input.insertText', { text });
}

// An edit no test key makes (a spelling correction chosen over a word): as
// an engine does it, a beforeinput that may be cancelled, the edit, then
// input, on the focused field.
export function engineEdit(page, inputType, text, from, to) {
  return page.evaluate(
    (inputType, text, from, to) => {
      const field = document.activeElement;
      const start = from ?? field.selectionStart;
      const end = to ?? field.selectionEnd;
      field.setSelectionRange(start, end);
      const data = new DataTransfer();
      data.setData('text/plain', text);
      const init = { inputType, bubbles: true, cancelable: true, composed: true,
                     data: inputType === 'insertReplacementText' ? null : text,
                     dataTransfer: inputType === 'insertReplacementText' ? data : null };
      if (!field.dispatchEvent(new InputEvent('beforeinput', init))) return false;
      field.setRangeText(text, start, end, 'end');
      field.dispatchEvent(new InputEvent('input', { ...init, cancelable: false }));
      return true;
    },
    inputType, text, from, to);
}
