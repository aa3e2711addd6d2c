/*
 * Joins the exit status and the console facts into one answer, touching no console itself.
 */
#include "cli/closing_pause.h"

bool waits_before_closing(int status, console_facts console)
{
    const platform::console_window& window = console.window;
    return status != 0 && console.error_on_console && console.attached_processes == 1 &&
        window.exists && (window.shown || !window.started_hidden);
}
