/*
 * Joins the exit status and console facts; one unmet condition prevents waiting.
 */
#include "cli/closing_pause.h"

bool waits_before_closing(int status, console_facts console)
{
    return status != 0 && console.error_on_console && console.attached_processes == 1 &&
        console.window_shown;
}
