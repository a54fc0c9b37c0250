# The allocators and row views, reached through monofit.h. The client reports
# each row's start in bytes (from row 0's, or from the viewed data), the
# values read through the rows, the block read flat from row 0, and the
# R_alloc requests the call made (sizes in bytes, oldest first; a request
# for 0 bytes gets no block from R and is not seen).

arrays_cases <- function(cl) {
  d12 <- c(1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5)
  by_rows <- function(x, nrow, ncol) base::matrix(x, nrow, ncol, byrow = TRUE)
  list(
    list(name = "R_VectorInit(3, 2.5)", got = cl$alloc_vector(3, 2.5),
         want = list(requests = 24, result_request = 1L, values = rep(2.5, 3))),
    list(name = "R_VectorInit(0, 2.5)", got = cl$alloc_vector(0, 2.5),
         want = list(requests = numeric(0), values = numeric(0))),
    # R_Vector leaves its entries as they come; the client writes them
    # (0.5, 1.5, ...) and reads them back.
    list(name = "R_Vector(5)", got = cl$alloc_vector(5, init = FALSE),
         want = list(requests = 40, result_request = 1L,
                     values = 0:4 + 0.5)),
    list(name = "R_Vector(0)", got = cl$alloc_vector(0, init = FALSE),
         want = list(requests = numeric(0), values = numeric(0))),
    # R_Matrix's values are written through the rows with i * ncol + j, so the
    # block read flat from row 0 shows where each row lies.
    list(name = "R_Matrix(1, 4)", got = cl$alloc_matrix(1, 4, init = FALSE),
         want = list(requests = c(8, 32), rows_request = 1L,
                     block_request = 2L, offsets = 0,
                     values = by_rows(0:3 + 0, 1, 4), block = c(0, 1, 2, 3))),
    list(name = "R_Matrix(2, 3)", got = cl$alloc_matrix(2, 3, init = FALSE),
         want = list(requests = c(16, 48), rows_request = 1L,
                     block_request = 2L, offsets = c(0, 24),
                     values = by_rows(0:5 + 0, 2, 3), block = 0:5 + 0)),
    list(name = "R_Matrix(4, 5)", got = cl$alloc_matrix(4, 5, init = FALSE),
         want = list(requests = c(32, 160), rows_request = 1L,
                     block_request = 2L, offsets = c(0, 40, 80, 120),
                     values = by_rows(0:19 + 0, 4, 5), block = 0:19 + 0)),
    # No values: the block is an empty request and every row starts there.
    list(name = "R_Matrix(3, 0)", got = cl$alloc_matrix(3, 0, init = FALSE),
         want = list(requests = 24, rows_request = 1L, offsets = c(0, 0, 0),
                     block = numeric(0))),
    # No row: nothing may be stored into the empty row array; it returns.
    list(name = "R_Matrix(0, 4)", got = cl$alloc_matrix(0, 4, init = FALSE),
         want = list(requests = numeric(0), offsets = numeric(0))),
    list(name = "R_MatrixInit(2, 3, 1.5)", got = cl$alloc_matrix(2, 3, 1.5),
         want = list(requests = c(16, 48), rows_request = 1L,
                     block_request = 2L, offsets = c(0, 24),
                     values = base::matrix(1.5, 2, 3), block = rep(1.5, 6))),
    list(name = "R_MatrixInit(2, 0, 1.5)", got = cl$alloc_matrix(2, 0, 1.5),
         want = list(requests = 16, rows_request = 1L, offsets = c(0, 0),
                     block = numeric(0))),
    list(name = "R_MatrixInit(0, 3, 1.5)", got = cl$alloc_matrix(0, 3, 1.5),
         want = list(requests = numeric(0), offsets = numeric(0))),
    # Views: row i starts i * ncol values after data; the client writes one
    # value through the view after reading.
    list(name = "R_Data2Matrix(data, 3, 4), writing row 1, value 0",
         got = cl$view(d12, 3, 4, write = c(1, 0), value = -1),
         want = list(requests = 24, rows_request = 1L, offsets = c(0, 32, 64),
                     values = by_rows(d12, 3, 4),
                     data = replace(d12, 5, -1))),
    list(name = "R_Data2Matrix(data, 3, 4), writing row 2, value 3",
         got = cl$view(d12, 3, 4, write = c(2, 3), value = 99),
         want = list(offsets = c(0, 32, 64), data = replace(d12, 12, 99))),
    list(name = "R_Data2Matrix(data, 3, 4), nothing written",
         got = cl$view(d12, 3, 4),
         want = list(values = by_rows(d12, 3, 4), data = d12)),
    # An R matrix is a block filled column by column: seen with nrow set to
    # its column count, view row i is its column i.
    list(name = "R_Data2Matrix over an R matrix",
         got = cl$view(base::matrix(d12, 4, 3), 3, 4),
         want = list(values = t(base::matrix(d12, 4, 3)))),
    list(name = "R_Data2Matrix(data, 0, 4)", got = cl$view(d12, 0, 4),
         want = list(requests = numeric(0), offsets = numeric(0), data = d12)),
    list(name = "R_Data2Matrix(data, 2, 0)", got = cl$view(d12, 2, 0),
         want = list(requests = 16, offsets = c(0, 0), data = d12)),
    list(name = "R_Data2iMatrix(data, 3, 4), writing row 1, value 2",
         got = cl$view(1:12, 3, 4, write = c(1, 2), value = -7L),
         want = list(requests = 24, rows_request = 1L, offsets = c(0, 16, 32),
                     values = by_rows(1:12, 3, 4),
                     data = replace(1:12, 7, -7L))),
    list(name = "R_Data2iMatrix(data, 4, 3)", got = cl$view(1:12, 4, 3),
         want = list(requests = 32, offsets = c(0, 12, 24, 36),
                     values = by_rows(1:12, 4, 3), data = 1:12)),
    list(name = "R_Data2iMatrix(data, 0, 4)", got = cl$view(1:12, 0, 4),
         want = list(requests = numeric(0), offsets = numeric(0)))
  )
}

test_that("allocators and views give the addresses and values they promise", {
  for (cs in arrays_cases(client())) {
    for (field in setdiff(names(cs$want), c("requests", "rows_request",
                                            "block_request", "result_request"))) {
      expect_identical(cs$got[[field]], cs$want[[field]],
                       info = paste(cs$name, field, sep = ": "))
    }
  }
})

test_that("each allocator makes its R_alloc requests, in order, and uses them", {
  cl <- client()
  if (!identical(cl$alloc_probe(), list(requests = 24, result_request = 1L))) {
    skip("R's transient stack cannot be walked in this version of R")
  }
  cases <- arrays_cases(cl)
  for (cs in cases) {
    for (field in intersect(names(cs$want), c("requests", "rows_request",
                                              "block_request", "result_request"))) {
      expect_identical(cs$got[[field]], cs$want[[field]],
                       info = paste(cs$name, field, sep = ": "))
    }
  }
})
