// Filled in with the database layer.
