// The page's longest main-thread task while it draws the piano roll of
// sixteen tracks of 65,534 bytes of notes each (bench/run's listing of
// them) and plays them, in each browser engine (CHAN2MML_ENGINES narrows
// them). A benchmark, not a test; the target is no task over 50 ms.
//
//   node web/tests/music_benchmark.mjs [SECONDS_PLAYED]     (5 s unless given)
//
// Where the engine reports long tasks (PerformanceObserver's "longtask") it
// prints the longest of them; elsewhere the longest gap between the turns
// of a timer that asks to run at once after each turn, which holds the
// longest task and a few milliseconds of the timer's own. Two rows an
// engine: from the drop on, which holds the page's layout of the converted
// text it shows, and the piano roll drawn again and played once the page is
// still, the roll and the player alone.
import { engines, launch } from './support/browsers.mjs';
import { drop_files, finished } from './support/page_actions.mjs';
import { start_server } from './support/page_server.mjs';

const seconds_played = Number(process.argv[2] ?? 5);
const notes = 'c d e f g a b > c < r16 c+4. d-16 '.repeat(2100);
let text = '';
for (let channel = 1; channel <= 16; channel += 1) {
    text += `Channel: ${channel}\nt150 o4 l8 ${notes.slice(0, 65534 - 11)}\n`;
}
const listing = Buffer.from(text, 'latin1');

const server = await start_server();
console.log(`16 tracks of 65,534 bytes of notes, drawn and ${seconds_played} s played`);
console.log('engine    notes   measured by  from       longest ms  played s');
for (const engine of process.env.CHAN2MML_ENGINES?.split(',') ?? engines) {
    const browser = await launch(engine);
    const page = await browser.new_page();
    await page.goto(`${server.origin}/`);
    // A first file, untimed, so that the page's code is compiled before.
    await drop_files(page, [{ name: 'warm.txt', bytes: Buffer.from('Channel: 1\nc d e\n') }]);
    await finished(page, 0);
    const way = await page.evaluate(() => {
        window.longest_task = 0;
        if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
            new PerformanceObserver((list) => {
                for (const entry of list.getEntries()) {
                    window.longest_task = Math.max(window.longest_task, entry.duration);
                }
            }).observe({ type: 'longtask' });
            return 'longtask';
        }
        let last = performance.now();
        const turn = () => {
            const now = performance.now();
            window.longest_task = Math.max(window.longest_task, now - last);
            last = now;
            setTimeout(turn, 0);
        };
        setTimeout(turn, 0);
        return 'timer gaps';
    });
    await drop_files(page, [{ name: 'tracks.txt', bytes: listing }]);
    await finished(page, 1, 120_000);
    const drawn = await page.wait_for(() => document.querySelectorAll('.piano-roll')[1].dataset.notes, null, 120_000);
    // Play is pressed from the keyboard, as a user's press lets audio start.
    const play = async () => {
        await page.evaluate(() => document.querySelectorAll('.play')[1].focus());
        await page.press('Enter');
        await new Promise((resolve) => setTimeout(resolve, seconds_played * 1000));
        return page.evaluate(() => {
            const played_s = current_play ? current_play.context.currentTime : 0;
            stop_playing();
            const longest = window.longest_task;
            window.longest_task = 0;
            return { longest, played: played_s };
        });
    };
    const row = (from, { longest, played }) => console.log(`${engine.padEnd(8)} ${drawn.padStart(6)}   `
        + `${way.padEnd(11)} ${from.padEnd(10)} ${longest.toFixed(0).padStart(10)}  ${played.toFixed(1).padStart(8)}`);
    row('the drop', await play());
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await page.evaluate(() => {
        window.longest_task = 0;
        const section = document.querySelectorAll('.music')[1];
        const canvas = section.querySelector('.piano-roll');
        delete canvas.dataset.notes;
        draw_piano_roll(canvas, section.notes, notes_extent(section.notes));
    });
    await page.wait_for(() => document.querySelectorAll('.piano-roll')[1].dataset.notes, null, 120_000);
    row('redrawn', await play());
    await page.close();
    await browser.close();
}
await server.stop();
