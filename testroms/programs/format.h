/* String formatting into a buffer: a small vsnprintf with %d, %i, %u, %x,
   %X, %o, %c, %s and %%, flags '-', '0', '+' and ' ', a width and a
   precision (also taken from the arguments with '*'), which always
   terminates within the buffer and returns the length the text needed. */
#ifndef ZEVO_PROGRAMS_FORMAT_H
#define ZEVO_PROGRAMS_FORMAT_H

#include <stdarg.h>

#include "common.h"

/* Collects output for format_v. The at field is the buffer and size is its capacity. The length
   field counts every character asked for, including those that no longer fit. */
typedef struct {
    char* at;
    unsigned int size, length;
} format_sink;

/* A character is stored only while length + 1 < size, which keeps the last byte free for the
   terminator. The count still grows, so with size 10 only characters 0-8 are stored while the
   count goes on past 9. */
static inline void sink_put(format_sink* s, char c)
{
    if (s->length + 1 < s->size)
        s->at[s->length] = c;
    ++s->length;
}

/* Zero or negative n writes nothing, so a width smaller than the body (width - body below 0)
   simply gives no padding. */
static inline void sink_repeat(format_sink* s, char c, int n)
{
    while (n-- > 0)
        sink_put(s, c);
}

/* Digits of v in base 8, 10 or 16, last digit first. */
static inline int format_digits(char* digits, unsigned int v, unsigned int base, int upper)
{
    /* The do-while yields one digit "0" for v = 0. Twelve digits of room cover the longest case,
       0xFFFFFFFF in octal, which has 11 digits. */
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    do {
        digits[n++] = set[v % base];
        v /= base;
    } while (v);
    return n;
}

static int format_v(char* buffer, unsigned int size, const char* f, va_list args)
{
    format_sink s = {buffer, size, 0};
    for (; *f; ++f) {
        if (*f != '%') {
            sink_put(&s, *f);
            continue;
        }
        /* A precision of -1 means none was given, which is distinct from an explicit 0. */
        int left = 0, zero = 0, plus = 0, space = 0, width = 0, precision = -1;
        /* Flags are looked at through f[1], so f stays on the last consumed character; the ++f
           after the loop moves it to the first character that is not a flag. */
        for (;; ++f) {
            const char c = f[1];
            if (c == '-')
                left = 1;
            else if (c == '0')
                zero = 1;
            else if (c == '+')
                plus = 1;
            else if (c == ' ')
                space = 1;
            else
                break;
        }
        ++f;
        if (*f == '*') {
            /* A negative '*' width acts as the '-' flag with its magnitude as the width. */
            width = va_arg(args, int);
            if (width < 0) {
                left = 1;
                width = -width;
            }
            ++f;
        } else {
            while (*f >= '0' && *f <= '9')
                width = width * 10 + (*f++ - '0');
        }
        if (*f == '.') {
            ++f;
            precision = 0;
            if (*f == '*') {
                /* A negative '*' precision stays below 0 and is treated as if none were given. */
                precision = va_arg(args, int);
                ++f;
            } else {
                while (*f >= '0' && *f <= '9')
                    precision = precision * 10 + (*f++ - '0');
            }
        }
        const char conversion = *f;
        /* A '%' at the very end of the format string ends the output there. */
        if (conversion == 0)
            break;
        char digits[12];
        const char* text = digits;
        int length = 0;
        char sign = 0;
        int numeric = 1;
        switch (conversion) {
        case 'd':
        case 'i': {
            const int v = va_arg(args, int);
            /* The magnitude is negated in unsigned arithmetic, so 0x80000000 gives 2147483648
               without signed overflow. */
            const unsigned int magnitude = v < 0 ? 0u - (unsigned int)v : (unsigned int)v;
            sign = v < 0 ? '-' : plus ? '+' : space ? ' ' : 0;
            length = format_digits(digits, magnitude, 10, 0);
            break;
        }
        case 'u':
            length = format_digits(digits, va_arg(args, unsigned int), 10, 0);
            break;
        case 'o':
            length = format_digits(digits, va_arg(args, unsigned int), 8, 0);
            break;
        case 'x':
        case 'X':
            length = format_digits(digits, va_arg(args, unsigned int), 16, conversion == 'X');
            break;
        case 'c':
            digits[0] = (char)va_arg(args, int);
            length = 1;
            numeric = 0;
            break;
        case 's':
            /* Strings are printed forward from this pointer, while numeric digits are printed back
               to front from digits. */
            text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            /* The precision caps how many characters of the string are printed, so "%.3s" of
               "Genesis" gives "Gen". */
            while (text[length] && (precision < 0 || length < precision))
                ++length;
            numeric = 0;
            break;
        default: /* '%' and anything unknown stand for themselves */
            digits[0] = conversion;
            length = 1;
            numeric = 0;
            break;
        }
        /* A precision of 0 prints no digits for the value 0. */
        if (numeric && precision == 0 && length == 1 && digits[0] == '0')
            length = 0;
        /* For example, %.3d of 7 has length 1, so it gets 2 zeros and prints "007". */
        const int zeros = numeric && precision > length ? precision - length : 0;
        const int body = length + zeros + (sign != 0);
        /* The '0' flag pads with zeros only for numbers that have no precision and are not
           left-aligned; every other case pads with spaces. */
        const char pad = zero && numeric && precision < 0 && !left ? '0' : ' ';
        /* Space padding goes before the sign and zero padding after it, so %05d of -42 (body 3)
           gives "-0042" and %5d gives "  -42". */
        if (!left && pad == ' ')
            sink_repeat(&s, ' ', width - body);
        if (sign)
            sink_put(&s, sign);
        if (!left && pad == '0')
            sink_repeat(&s, '0', width - body);
        sink_repeat(&s, '0', zeros);
        for (int i = 0; i < length; ++i)
            sink_put(&s, numeric ? text[length - 1 - i] : text[i]);
        if (left)
            sink_repeat(&s, ' ', width - body);
    }
    /* The terminator goes right after the text, or at size - 1 when the text was cut off; with
       size 0 nothing is written at all. */
    if (s.size)
        s.at[s.length < s.size ? s.length : s.size - 1] = 0;
    /* The returned length includes the characters that did not fit, which is the length the text
       needed. */
    return (int)s.length;
}

static int format(char* buffer, unsigned int size, const char* f, ...)
{
    va_list args;
    va_start(args, f);
    const int n = format_v(buffer, size, f, args);
    va_end(args);
    return n;
}

static char format_line[96];

/* Writes the needed count first, then the stored text and a newline, so a truncated line shows a
   count larger than its text. */
static inline void format_emit(program_out* o, int n)
{
    out_long(o, (unsigned int)n);
    for (const char* c = format_line; *c; ++c)
        out_byte(o, (unsigned char)*c);
    out_byte(o, '\n');
}

static inline unsigned int format_run(unsigned char* at)
{
    program_out o = {at, 0};
    const int ints[] = {0, 1, -1, 42, -42, 12345, -32768, 65535, 2147483647, (int)0x80000000u};
    const unsigned int count = sizeof ints / sizeof ints[0];
    for (unsigned int i = 0; i < count; ++i) {
        const int v = ints[i];
        format_emit(&o, format(format_line, sizeof format_line, "[%d|%5d|%-6d|%+d|% d|%05d|%.3d|%x|%08X|%o|%u]", v,
                               v, v, v, v, v, v, (unsigned int)v, (unsigned int)v, (unsigned int)v, (unsigned int)v));
    }
    /* The "%%" prints itself through the default case. */
    format_emit(&o, format(format_line, sizeof format_line, "%s, %.3s and %-8s|%8s|%c%c%%", "Zevo", "Genesis",
                           "left", "right", 'M', 'D'));
    /* Here %.*d takes precision 4, %.0d of 0 prints no digits, and the null %s prints "(null)". */
    format_emit(&o, format(format_line, sizeof format_line, "%*d|%-*d|%.*d|%.0d|%s", 6, 77, 6, 77, 4, 77, 0,
                           (const char*)0));
    /* Truncation: the text stops inside the buffer, the count does not. */
    format_emit(&o, format(format_line, 10, "%s=%d", "truncated text", 1234567));
    unsigned int seed = 5;
    for (int i = 0; i < 40; ++i) {
        const unsigned int r = next_random(&seed);
        /* The trailing '#' is not a flag, so it becomes the conversion and prints itself. */
        format_emit(&o, format(format_line, sizeof format_line, "%3d: %10u %-9x %+11d %#", i, r, r >> 5, (int)r));
    }
    return out_checksum(&o);
}

#endif
