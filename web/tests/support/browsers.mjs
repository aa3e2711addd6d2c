// The three browser engines behind one small interface, so that every test
// of the page runs in each: Chromium through playwright-core, Firefox ESR
// through puppeteer-core over WebDriver BiDi, and WebKit through
// selenium-webdriver and WebKitGTK's own WebKitWebDriver with its
// MiniBrowser, under Xvfb when there is no display. Debian's browsers only:
// nothing here ever downloads one.
//
// A page offers goto, evaluate (a function and one argument, run in the
// page), wait_for (the same, until it gives a truthy value), set_files (paths
// chosen in the page's file input, or in the input of another id), press (a
// key, 'Tab', 'Enter' or 'ArrowRight', pressed in the page), screenshot (of
// the window, to a PNG file) and close.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

export const engines = ['chromium', 'firefox', 'webkit'];

export const phone = { width: 390, height: 844 };
const desktop = { width: 1024, height: 768 };

async function poll(evaluate, script, argument, timeout) {
    const deadline = Date.now() + timeout;
    for (;;) {
        const value = await evaluate(script, argument);
        if (value) {
            return value;
        }
        if (Date.now() > deadline) {
            throw new Error(`not met within ${timeout} ms: ${script}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

async function launch_chromium() {
    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
    return {
        name: 'chromium',
        async new_page({ dark = false, on_phone = false, javascript = true, reduced_motion = false } = {}) {
            const context = await browser.newContext({
                acceptDownloads: true,
                colorScheme: dark ? 'dark' : 'light',
                reducedMotion: reduced_motion ? 'reduce' : 'no-preference',
                viewport: on_phone ? phone : desktop,
                isMobile: on_phone,
                hasTouch: on_phone,
                javaScriptEnabled: javascript,
            });
            const page = await context.newPage();
            const errors = [];
            page.on('pageerror', (error) => errors.push(error.message));
            return {
                errors,
                playwright: page,
                goto: (url) => page.goto(url),
                evaluate: (script, argument) => page.evaluate(script, argument),
                wait_for: (script, argument, timeout = 30_000) =>
                    poll((s, a) => page.evaluate(s, a), script, argument, timeout),
                set_files: (paths, id = 'file-input') => page.setInputFiles(`#${id}`, paths),
                press: (key) => page.keyboard.press(key),
                screenshot: (file) => page.screenshot({ path: file }),
                close: () => context.close(),
            };
        },
        close: () => browser.close(),
    };
}

async function launch_firefox() {
    const { default: puppeteer } = await import('puppeteer-core');
    // Firefox's BiDi driver emulates no colour scheme, so dark pages come
    // from a second browser that prefers dark, started when first asked for.
    const start = (dark) => puppeteer.launch({
        browser: 'firefox',
        executablePath: '/usr/bin/firefox-esr',
        headless: true,
        protocol: 'webDriverBiDi',
        extraPrefsFirefox: { 'layout.css.prefers-color-scheme.content-override': dark ? 0 : 1 },
    });
    const browsers = { light: await start(false), dark: null };
    return {
        name: 'firefox',
        async new_page({ dark = false, on_phone = false } = {}) {
            if (dark) {
                browsers.dark ??= await start(true);
            }
            const context = await browsers[dark ? 'dark' : 'light'].createBrowserContext();
            const page = await context.newPage();
            const errors = [];
            page.on('pageerror', (error) => errors.push(error.message));
            await page.setViewport(on_phone ? phone : desktop);
            return {
                errors,
                goto: (url) => page.goto(url),
                evaluate: (script, argument) => page.evaluate(script, argument),
                wait_for: (script, argument, timeout = 30_000) =>
                    poll((s, a) => page.evaluate(s, a), script, argument, timeout),
                set_files: async (paths, id = 'file-input') => (await page.$(`#${id}`)).uploadFile(...paths),
                press: (key) => page.keyboard.press(key),
                screenshot: (file) => page.screenshot({ path: file }),
                close: () => context.close(),
            };
        },
        close: () => Promise.all(Object.values(browsers).map((browser) => browser?.close())),
    };
}

// `promise`, or a failure naming `what` once `ms` have passed.
function within(promise, ms, what) {
    let timer;
    const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

function free_port() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

// WebKitWebDriver and one MiniBrowser session, each page a window of its
// own. Now and then a MiniBrowser never answers its start; the driver is
// then started again, twice at most.
async function start_webkit_session(Builder) {
    for (let attempt = 1; ; attempt += 1) {
        const port = await free_port();
        const driver_command = ['WebKitWebDriver', `--port=${port}`];
        const command = process.env.DISPLAY ? driver_command : ['xvfb-run', '-a', ...driver_command];
        const driver_process = spawn(command[0], command.slice(1), { stdio: 'ignore', detached: true });
        driver_process.unref();
        const stop_driver = () => {
            try {
                process.kill(-driver_process.pid);
            } catch {
                // Ended already.
            }
        };
        const server = `http://127.0.0.1:${port}`;
        try {
            await poll(async () => {
                try {
                    return (await fetch(`${server}/status`)).ok;
                } catch {
                    return false;
                }
            }, 'WebKitWebDriver answers', null, 20_000);
            // A server given outright, so selenium never looks for a driver to download.
            const driver = await within(new Builder().usingServer(server).withCapabilities({
                browserName: 'MiniBrowser',
                'webkitgtk:browserOptions': {
                    binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
                    args: ['--automation'],
                },
            }).build(), 30_000, 'starting MiniBrowser');
            return { driver, stop_driver };
        } catch (error) {
            stop_driver();
            if (attempt === 3) {
                throw error;
            }
        }
    }
}

async function launch_webkit() {
    const { Builder, By, Key } = await import('selenium-webdriver');
    const { driver, stop_driver } = await start_webkit_session(Builder);
    // A page that never loads or a script that never ends fails its test
    // instead of holding the run.
    await driver.manage().setTimeouts({ pageLoad: 30_000, script: 30_000 });
    const first_window = await driver.getWindowHandle();
    const evaluate = (script, argument) => driver.executeScript(`return (${script})(arguments[0]);`, argument);
    return {
        name: 'webkit',
        async new_page({ on_phone = false } = {}) {
            await driver.switchTo().newWindow('window');
            const size = on_phone ? phone : desktop;
            await driver.manage().window().setRect({ width: size.width, height: size.height });
            return {
                errors: [],
                goto: (url) => driver.get(url),
                evaluate,
                wait_for: (script, argument, timeout = 30_000) => poll(evaluate, script, argument, timeout),
                set_files: async (paths, id = 'file-input') => driver.findElement(By.id(id)).sendKeys(paths.join('\n')),
                press: (key) => driver.actions()
                    .sendKeys({ Tab: Key.TAB, Enter: Key.ENTER, ArrowRight: Key.ARROW_RIGHT }[key]).perform(),
                screenshot: async (file) => fs.writeFileSync(file, await driver.takeScreenshot(), 'base64'),
                async close() {
                    await driver.close();
                    await driver.switchTo().window(first_window);
                },
            };
        },
        async close() {
            await within(driver.quit(), 15_000, 'closing MiniBrowser').catch(() => {});
            stop_driver();
        },
    };
}

export function launch(engine) {
    return { chromium: launch_chromium, firefox: launch_firefox, webkit: launch_webkit }[engine]();
}
