/*
 * Turns a name such as SONG.TXT into song.txt.mml, keeping the old extension.
 */
#include "convert/converted_name.h"

#include "text/text_operations.h"

std::string_view converted_file_name(std::string_view listing_name)
{
    return join_strings({lower_copy(listing_name), ".mml"});
}
