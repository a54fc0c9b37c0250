# Thin R faces of the .Call wrappers in src/client.c. Each coerces its
# arguments to the types the C side reads; the tests reach them through the
# namespace (monofitclient:::name).

rtnorm <- function(n, mean, sd, lower, upper)
  .Call(C_rtnorm, as.integer(n), as.double(mean), as.double(sd),
        as.double(lower), as.double(upper))

rtnorm_cxx <- function(n, mean, sd, lower, upper)
  .Call(C_rtnorm_cxx, as.integer(n), as.double(mean), as.double(sd),
        as.double(lower), as.double(upper))

# factor: the flat block as given (an R matrix is read transposed). z and out
# are the buffers' contents before the call; the call returns them after.
rmvnorm <- function(mean, factor, n = length(mean), z = rep(0, n),
                    out = rep(0, n))
  .Call(C_rmvnorm, as.double(mean), as.double(factor), as.integer(n),
        as.double(z), as.double(out))

rwish <- function(df, factor, n, z = rep(0, n), x = rep(0, n),
                  mean = rep(0, n), out = rep(0, n * n))
  .Call(C_rwish, as.integer(df), as.double(factor), as.integer(n),
        as.double(z), as.double(x), as.double(mean), as.double(out))

quform <- function(x, mat, n = length(x))
  .Call(C_quform, as.double(x), as.double(mat), as.integer(n))

quform_cxx <- function(x, mat, n = length(x))
  .Call(C_quform_cxx, as.double(x), as.double(mat), as.integer(n))

# mat: the n x n entries row after row (as.vector(t(A)) for an R matrix A).
biform <- function(x, mat, y, n = length(x))
  .Call(C_biform, as.double(x), as.double(mat), as.double(y), as.integer(n))

# alias: "none", "x" (scratch is x's block) or "mean" (scratch is mean's).
dmvnorm <- function(x, mean, prec, n = length(x), logdet = 0,
                    scratch = rep(0, n), give_log = 1L,
                    alias = c("none", "x", "mean"))
  .Call(C_dmvnorm, as.double(x), as.double(mean), as.double(prec),
        as.integer(n), as.double(logdet), as.double(scratch),
        as.integer(give_log),
        match(match.arg(alias), c("none", "x", "mean")) - 1L)

# What the request walk reports for one R_alloc(3, 8) made by the client.
alloc_probe <- function() .Call(C_alloc_probe)

alloc_vector <- function(n, value = 0, init = TRUE)
  .Call(C_vector, as.integer(n), as.double(value), as.integer(init))

alloc_matrix <- function(nrow, ncol, value = 0, init = TRUE)
  .Call(C_matrix, as.integer(nrow), as.integer(ncol), as.double(value),
        as.integer(init))

# data: a real or integer vector; write = c(row, value index), 0-based, or
# NULL to write nothing.
view <- function(data, nrow, ncol, write = NULL, value = 0) {
  if (is.null(write)) write <- c(-1L, -1L)
  if (!is.integer(data)) data <- as.double(data)
  .Call(C_view, data, as.integer(nrow), as.integer(ncol),
        as.integer(write[1]), as.integer(write[2]), value)
}

progress <- function(current, total)
  invisible(.Call(C_progress, as.integer(current), as.integer(total)))

printvec <- function(title, values, length = base::length(values)) {
  if (!is.integer(values)) values <- as.double(values)
  invisible(.Call(C_printvec, title, values, as.integer(length)))
}

# values: the entries row after row. flat = TRUE prints with RprintVecAsMat;
# reverse = TRUE hands Rprintmat/RprintImat the rows last first.
printmat <- function(title, values, nrow, ncol, flat = FALSE,
                     reverse = FALSE) {
  if (!is.integer(values)) values <- as.double(values)
  invisible(.Call(C_printmat, title, values, as.integer(nrow),
                  as.integer(ncol), as.integer(flat), as.integer(reverse)))
}
