# The statistics of the benchmark scripts' tables, for awk programs given
# after this file (awk -f bench/statistics.awk -f PROGRAM).

# median(list, count): the median of list[1..count].
function median(list, count,    sorted, i, j, swap) {
    for (i = 1; i <= count; i++) sorted[i] = list[i]
    for (i = 2; i <= count; i++)
        for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
            swap = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = swap
        }
    return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
}

# range(list, count, base): "LOW-HIGH", the least and the most of
# list[1..count] over base.
function range(list, count, base,    i, low, high) {
    low = high = list[1] / base
    for (i = 2; i <= count; i++) {
        if (list[i] / base < low) low = list[i] / base
        if (list[i] / base > high) high = list[i] / base
    }
    return sprintf("%.2f-%.2f", low, high)
}

# medians(values, count, result): for each key of count, result[key] the
# median of values[key, 1..count[key]].
function medians(values, count, result,    key, i, list) {
    for (key in count) {
        delete list
        for (i = 1; i <= count[key]; i++) list[i] = values[key, i]
        result[key] = median(list, count[key])
    }
}
