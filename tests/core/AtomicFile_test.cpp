// Placeholder until its unit lands.
