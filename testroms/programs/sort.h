/* Sorting: a quicksort (median of three, insertion sort below 8 elements)
   of signed pseudo-random numbers, and a merge sort of short strings, with
   the sorted data and a few order checks as output. */
#ifndef ZEVO_PROGRAMS_SORT_H
#define ZEVO_PROGRAMS_SORT_H

#include "common.h"

#define SORT_COUNT 400
#define SORT_WORDS 64

static inline void sort_swap(int* a, int* b)
{
    const int t = *a;
    *a = *b;
    *b = t;
}

/* Shifts each larger element one place right and drops x after the last one that is not greater,
   so equal values keep their order. */
static inline void insertion_sort(int* v, int n)
{
    for (int i = 1; i < n; ++i) {
        const int x = v[i];
        int j = i - 1;
        while (j >= 0 && v[j] > x) {
            v[j + 1] = v[j];
            --j;
        }
        v[j + 1] = x;
    }
}

/* After the median of three, v[0] <= pivot <= v[n-1]. These end values stop both inner scans
   inside the array, so the scans need no bounds checks. */
static void quicksort(int* v, int n)
{
    while (n >= 8) {
        const int mid = n / 2;
        if (v[mid] < v[0])
            sort_swap(&v[mid], &v[0]);
        if (v[n - 1] < v[0])
            sort_swap(&v[n - 1], &v[0]);
        if (v[n - 1] < v[mid])
            sort_swap(&v[n - 1], &v[mid]);
        const int pivot = v[mid];
        int i = 0, j = n - 1;
        /* The swap also happens when elements equal the pivot, so i and j keep moving through runs
           of duplicates. When the loop ends, v[0..j] <= pivot and v[i..n-1] >= pivot. */
        while (i <= j) {
            while (v[i] < pivot)
                ++i;
            while (v[j] > pivot)
                --j;
            if (i <= j)
                sort_swap(&v[i++], &v[j--]);
        }
        /* Recurse into the smaller part, loop on the larger one. */
        if (j + 1 < n - i) {
            quicksort(v, j + 1);
            v += i;
            n -= i;
        } else {
            quicksort(v + i, n - i);
            n = j + 1;
        }
    }
    /* This finishes parts of fewer than 8 elements, and also whole arrays that start that short. */
    insertion_sort(v, n);
}

static inline int word_compare(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    /* Bytes are compared as unsigned char, and a word that is a prefix of another sorts first. */
    return (unsigned char)*a - (unsigned char)*b;
}

/* A stable merge sort of string pointers through a scratch array. */
static void merge_sort(const char** v, const char** scratch, int n)
{
    if (n < 2)
        return;
    const int half = n / 2;
    merge_sort(v, scratch, half);
    merge_sort(v + half, scratch, n - half);
    int i = 0, j = half, k = 0;
    while (i < half && j < n)
        scratch[k++] = word_compare(v[j], v[i]) < 0 ? v[j++] : v[i++];
    while (i < half)
        scratch[k++] = v[i++];
    while (j < n)
        scratch[k++] = v[j++];
    /* One scratch array serves every level, because each level uses it only after both of its
       halves are done. */
    for (k = 0; k < n; ++k)
        v[k] = scratch[k];
}

static int sort_numbers[SORT_COUNT];
/* Eight bytes per word are enough: the longest word has 1 + 3 + 2 = 6 letters plus the terminator. */
static char sort_text[SORT_WORDS][8];
static const char* sort_words[SORT_WORDS];
static const char* sort_scratch[SORT_WORDS];

static inline unsigned int sort_run(unsigned char* at)
{
    program_out o = {at, 0};
    unsigned int seed = 68000;
    for (int i = 0; i < SORT_COUNT; ++i)
        sort_numbers[i] = (int)next_random(&seed) >> 7;
    /* These positions get the smallest and largest int values, and a duplicate of a neighbouring
       value. */
    sort_numbers[17] = (int)0x80000000u;
    sort_numbers[18] = 0x7FFFFFFF;
    sort_numbers[19] = sort_numbers[20];
    quicksort(sort_numbers, SORT_COUNT);
    unsigned int out_of_order = 0;
    for (int i = 0; i < SORT_COUNT; ++i) {
        out_long(&o, (unsigned int)sort_numbers[i]);
        out_of_order += i > 0 && sort_numbers[i - 1] > sort_numbers[i];
    }
    out_long(&o, out_of_order);

    for (int i = 0; i < SORT_WORDS; ++i) {
        const unsigned int r = next_random(&seed);
        const int length = 1 + (int)((r >> 8) & 3) + (int)((r >> 12) & 1) * 2;
        for (int k = 0; k < length; ++k)
            sort_text[i][k] = (char)('a' + (next_random(&seed) >> 16) % 6u);
        sort_text[i][length] = 0;
        sort_words[i] = sort_text[i];
    }
    merge_sort(sort_words, sort_scratch, SORT_WORDS);
    for (int i = 0; i < SORT_WORDS; ++i) {
        for (const char* c = sort_words[i]; *c; ++c)
            out_byte(&o, (unsigned char)*c);
        out_byte(&o, ' ');
        /* The pointer difference over 8-byte rows recovers each word's original index, so equal
           words must come out with rising indices. */
        out_byte(&o, (unsigned int)((sort_words[i] - sort_text[0]) / 8)); /* which word: stability */
    }
    return out_checksum(&o);
}

#endif
