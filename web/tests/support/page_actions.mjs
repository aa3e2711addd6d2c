// What a test does with the page and reads back from it, the same in every
// engine: each runs inside the page.

// Drops the files on the box as a user's drag would deliver them.
export function drop_files(page, files) {
    return page.evaluate((dropped) => {
        const transfer = new DataTransfer();
        for (const { name, base64 } of dropped) {
            const bytes = Uint8Array.from(atob(base64), (character) => character.charCodeAt(0));
            transfer.items.add(new File([bytes], name));
        }
        const box = document.getElementById('choose');
        for (const type of ['dragenter', 'dragover', 'drop']) {
            box.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
        }
    }, files.map(({ name, bytes }) => ({ name, base64: Buffer.from(bytes).toString('base64') })));
}

export function result_count(page) {
    return page.evaluate(() => document.querySelectorAll('#results > .result').length);
}

// Waits until the page is done with the result at `index`: converted (and
// explained, when a channel is missing) or failed; gives its state.
export function finished(page, index, timeout = 30_000) {
    return page.wait_for((at) => {
        const item = document.querySelectorAll('#results > .result')[at];
        return item?.dataset.finished === 'true' && item.dataset.state;
    }, index, timeout);
}

// Bytes behind a link of the page, with the name it downloads under.
export async function linked_file(page, selector) {
    const { name, base64 } = await page.evaluate(async (chosen) => {
        const link = document.querySelector(chosen);
        const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
        let text = '';
        for (let start = 0; start < bytes.length; start += 0x8000) {
            text += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
        }
        return { name: link.download, base64: btoa(text) };
    }, selector);
    return { name, bytes: Buffer.from(base64, 'base64') };
}

// What the result at `index` shows.
export function shown(page, index) {
    return page.evaluate((at) => {
        const item = document.querySelectorAll('#results > .result')[at];
        const text = (selector) => item.querySelector(selector).textContent;
        return {
            state: item.dataset.state,
            read: Number(item.dataset.read),
            milliseconds: Number(item.dataset.milliseconds),
            link: text('.download'),
            summary: text('.summary'),
            view: text('.view'),
            failure: text('.failure'),
            explanation: item.querySelector('.explanation').hidden ? '' : text('.explanation'),
        };
    }, index);
}

export function notice(page) {
    return page.evaluate(() => {
        const shown_notice = document.getElementById('notice');
        return shown_notice.hidden ? '' : shown_notice.textContent;
    });
}
