# Turns a gettext catalogue into the entries of a C++ table, read as plain text (POSIX awk).
# awk -v leave_out=SRC1,SRC2 -f po_to_cpp.awk pl.po > entries
#
# Each entry becomes {"english", "polish"}, its strings written out as the
# literals they already are (a .po file uses C's escapes); a message of
# several lines becomes adjacent literals. Left out: the header, entries
# without a translation, fuzzy ones (a guess, not yet a translation), and
# with `leave_out` those said only by the sources it names (their "#:"
# lines). An entry whose translation puts in a different number of %s than
# its English is refused: it is named on stderr and the status is 1.

BEGIN {
    n_left = split(leave_out, left_list, ",")
    for (i = 1; i <= n_left; ++i) left[left_list[i]] = 1
    failed = 0
    reset()
}

function reset() {
    part = ""; id = ""; str = ""; id_text = ""; str_text = ""
    fuzzy = 0; said_by = ""; plural = 0; start_line = 0
}

# The text inside a literal, quotes taken off.
function inside(literal) { return substr(literal, 2, length(literal) - 2) }

function places(text,    copy) {
    copy = text
    gsub(/%%/, "", copy)
    return gsub(/%s/, "", copy)
}

# Joins the next literal of a message: an empty first one ("") goes.
function join(lits, literal) {
    if (lits == "" || lits == "\"\"") return literal
    return lits "\n     " literal
}

function needed(    n, i, sources) {
    if (said_by == "" || n_left == 0) return 1
    n = split(said_by, sources, " ")
    for (i = 1; i <= n; ++i)
        if (sources[i] != "" && !(sources[i] in left)) return 1
    return 0
}

function finish() {
    if (part != "" && id_text != "" && str_text != "" && !fuzzy && needed()) {
        if (plural) {
            printf "%s:%d: plural forms are not supported\n", FILENAME, start_line > "/dev/stderr"
            failed = 1
        } else if (places(id_text) != places(str_text)) {
            printf "%s:%d: msgid \"%s\" puts in %d %%s, its translation %d: refused\n", FILENAME, start_line, \
                   substr(id_text, 1, 60), places(id_text), places(str_text) > "/dev/stderr"
            failed = 1
        } else {
            printf "    {%s,\n     %s},\n", id, str
        }
    }
    reset()
}

{ sub(/\r$/, "") }

/^#:/ {
    if (part != "") finish()
    said_by = said_by " " substr($0, 3)
    next
}
/^#,/ {
    if (part != "") finish()
    if ($0 ~ /[ ,]fuzzy(,|$| )/) fuzzy = 1
    next
}
/^#/ || /^[ \t]*$/ { if (part != "") finish(); next }
/^msgid_plural / { plural = 1; part = "skip"; next }
/^msgstr\[/ { plural = 1; part = "skip"; next }
/^msgctxt / { part = "skip"; next }
/^msgid "/ {
    if (part == "str") finish()
    part = "id"; start_line = FNR
    literal = substr($0, 7); id = literal; id_text = inside(literal)
    next
}
/^msgstr "/ {
    part = "str"
    literal = substr($0, 8); str = literal; str_text = inside(literal)
    next
}
/^"/ {
    if (part == "id") { id = join(id, $0); id_text = id_text inside($0) }
    else if (part == "str") { str = join(str, $0); str_text = str_text inside($0) }
    next
}
{
    printf "%s:%d: not understood: %s\n", FILENAME, FNR, $0 > "/dev/stderr"
    failed = 1
}

END {
    finish()
    exit failed
}
