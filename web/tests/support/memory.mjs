// The resident memory of every process this one started and theirs in
// turn (the browser launched, its driver, its display), in KiB.
import { execFileSync } from 'node:child_process';

export function browser_kib() {
    const processes = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=']).toString().trim().split('\n')
        .map((line) => line.trim().split(/\s+/).map(Number));
    const ours = new Set([process.pid]);
    for (let grown = true; grown;) {
        grown = false;
        for (const [pid, ppid] of processes) {
            if (ours.has(ppid) && !ours.has(pid)) {
                ours.add(pid);
                grown = true;
            }
        }
    }
    ours.delete(process.pid);
    return processes.filter(([pid]) => ours.has(pid)).reduce((sum, [, , rss]) => sum + rss, 0);
}
